// The desk's logic as its window sees it: the states and texts of the main window, codes and when
// they show, the wake-ups it asks for, a reader that vanishes, the port chosen in the settings.
// The clock, the ports and the settings file are the test's: no display, no terminal.

#include "desk/Desk.h"
#include "platform/ProcessContinued.h"
#include "profile/ProfileFile.h"
#include "support/FakeReaderPorts.h"
#include "support/FakeSession.h"
#include "support/Files.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = Desk::Clock;

const std::vector<std::uint8_t> Code = {0x04, 0xA1, 0x3C, 0x7F, 0x22};
const SerialDeviceIdentity Reader{.vendorId = "0403", .productId = "6001", .interfaceNumber = "00",
                                  .serialNumber = "A50285BI", .usbPortPath = ""};
const SerialDeviceIdentity OtherAdapter{.vendorId = "0403", .productId = "6001", .interfaceNumber = "00",
                                        .serialNumber = "FT9X2KQ1", .usbPortPath = ""};

class DeskTest : public ::testing::Test {
protected:
    // A desk started beside `content` as its settings file (none when empty).
    Desk& Start(const std::string& content = {})
    {
        if (!content.empty())
            std::ofstream(settingsFile) << content;
        desk = std::make_unique<Desk>(settingsFile, ports, Log(), [this] { return continuedAt; });
        desk->UseSession(FakeSession(sessionState));
        return *desk;
    }

    // Connects at `now` and lets the desk see the line rest, as the window wakes it.
    void ConnectAndSeeTheLineRest()
    {
        desk->ToggleConnection(now);
        ASSERT_EQ(desk->View().status, "Połączono");
        WakeWhenAsked();
        ASSERT_FALSE(desk->NextWake()) << "a resting line needs no wake-ups";
    }

    // The port of the current connection turns readable at `at`, as the window reports it.
    void Readable(Clock::time_point at) { desk->PortReadable(desk->View().connection, at); }

    // The port turns readable now; then the desk is woken each time it asks, until it asks no more.
    void ReadableThenWakeUntilIdle()
    {
        Readable(now);
        while (desk->NextWake())
            WakeWhenAsked();
    }

    // Moves the clock to the wake-up the desk asked for, and wakes it.
    void WakeWhenAsked()
    {
        const std::optional<Clock::time_point> next = desk->NextWake();
        ASSERT_TRUE(next);
        now = std::max(now, *next);
        desk->Wake(now);
    }

    TempFolder folder{"desk_test"};
    const std::filesystem::path settingsFile = folder.Path() / "vorlin-desktop.ini";
    FakeReaderPorts ports;
    FakeSessionState sessionState;
    // What the desk logged, a line each.
    std::string log;
    Desk::Log Log()
    {
        return [this](const std::string& line) { log += line + '\n'; };
    }
    std::unique_ptr<Desk> desk;
    Clock::time_point now = Clock::time_point{} + 1h;
    // When the program was last continued after a stop; never, unless a test says.
    std::optional<Clock::time_point> continuedAt;
};

TEST_F(DeskTest, StartsDisconnectedOnTheBuiltInPort)
{
    const DeskView& view = Start().View();
    EXPECT_EQ(view.portName, "COM4");
    EXPECT_EQ(view.portNote, "");
    EXPECT_EQ(view.connectCaption, "Połącz");
    EXPECT_EQ(view.connectMenuCaption, "P&ołącz");
    EXPECT_TRUE(view.settingsEnabled);
    EXPECT_EQ(view.status, "");
    EXPECT_EQ(view.cardCode, "00 00 00 00 00");
    EXPECT_FALSE(view.watchPort);
    EXPECT_FALSE(desk->NextWake());
}

TEST_F(DeskTest, StartsOnTheRememberedPort)
{
    EXPECT_EQ(Start("[CONFIG]\nCOMPORT=COM1\n").View().portName, "COM1");
}

TEST_F(DeskTest, AnUnreadableSettingsFileLeavesTheBuiltInPortAndSaysWhy)
{
    std::filesystem::create_directory(settingsFile);
    const DeskView& view = Start().View();
    EXPECT_EQ(view.portName, "COM4");
    EXPECT_EQ(view.portNote, "Unable to read " + settingsFile.string() + ": It is a folder, not a file.");
    EXPECT_NE(log.find(view.portNote), std::string::npos);
}

// The main window's states, as the user reaches them.
struct StateCase {
    const char* name;
    std::vector<bool> portThere;  // at each press of Połącz/Rozłącz, whether the port opens
    const char* button;
    const char* menuItem;
    bool settingsEnabled;
    const char* status;
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

const StateCase StateCases[] = {
    {"AFailedOpenFirst", {false}, "Połącz", "P&ołącz", true, "Nie można otworzyć portu !"},
    {"Connected", {true}, "Rozłącz", "Rozłącz", false, "Połączono"},
    {"ConnectedThenDisconnected", {true, true}, "Połącz", "Połącz", true, "Rozłączono"},
    {"AFailedOpenAfterADisconnect", {true, true, false}, "Połącz", "Połącz", true, "Nie można otworzyć portu !"},
    {"ConnectedAgain", {true, true, true}, "Rozłącz", "Rozłącz", false, "Połączono"},
};

class DeskStates : public DeskTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(DeskStates, ShowTheirTexts)
{
    Start();
    for (const bool there : GetParam().portThere) {
        if (there)
            ports.Plug("COM4");
        else
            ports.Unplug("COM4");
        desk->ToggleConnection(now += 1s);
    }
    const DeskView& view = desk->View();
    EXPECT_EQ(view.connectCaption, GetParam().button);
    EXPECT_EQ(view.connectMenuCaption, GetParam().menuItem);
    EXPECT_EQ(view.settingsEnabled, GetParam().settingsEnabled);
    EXPECT_EQ(view.status, GetParam().status);
    // A fresh line is inside whatever the reader was sending until it is seen to rest.
    EXPECT_FALSE(view.watchPort);
    if (desk->Connected())
        WakeWhenAsked();
    EXPECT_EQ(view.watchPort, desk->Connected());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, DeskStates, ::testing::ValuesIn(StateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeskTest, AFailedOpenSaysWhyAndChangesNothingElse)
{
    Start();
    ports.Refuse("COM4", PortBusy("COM4", {{.pid = 42, .program = "minicom"}}));
    desk->ToggleConnection(now);
    EXPECT_EQ(desk->View().status, "Nie można otworzyć portu !");
    EXPECT_EQ(desk->View().statusReason, "Port COM4 jest zajęty przez program minicom (PID 42)");
    EXPECT_NE(log.find("minicom (PID 42)"), std::string::npos);
    EXPECT_FALSE(desk->Connected());
    EXPECT_FALSE(desk->NextWake());
}

TEST_F(DeskTest, ACodeShowsAtTheLookThatSeesTheLineRestBehindItAndThenNothingWakes)
{
    // Not before: until the line has rested QuietGap behind the bytes, a sixth byte could still
    // come. However the code reaches the port, the look the desk asks for then shows it.
    const std::pair<const char*, std::vector<std::vector<std::uint8_t>>> cases[] = {
        {"whole", {Code}},
        {"in two pieces", {{0x04, 0xA1, 0x3C}, {0x7F, 0x22}}},
        {"byte by byte", {{0x04}, {0xA1}, {0x3C}, {0x7F}, {0x22}}},
    };
    for (const auto& [name, pieces] : cases) {
        SCOPED_TRACE(name);
        Start();
        ports.Plug("COM4");
        ConnectAndSeeTheLineRest();
        now += 333ms;
        for (const std::vector<std::uint8_t>& piece : pieces) {
            now += std::chrono::microseconds(4167) * static_cast<int>(piece.size());
            ports.Arrive("COM4", piece);
            Readable(now);
            EXPECT_EQ(desk->View().codeReads, 0);
        }
        const Clock::time_point lastFound = now;
        ASSERT_EQ(desk->NextWake(), lastFound + QuietGap);
        // Woken a moment early, the look cannot yet see the rest.
        desk->Wake(lastFound + QuietGap - 1us);
        EXPECT_EQ(desk->View().cardCode, "00 00 00 00 00");
        EXPECT_EQ(desk->View().codeReads, 0);
        WakeWhenAsked();
        EXPECT_EQ(now, lastFound + QuietGap);
        EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ");
        EXPECT_EQ(desk->View().codeReads, 1);
        // Once the line is seen at rest after the code, nothing more is asked for than the end of
        // the field's mark.
        ASSERT_EQ(desk->NextWake(), now + Desk::ReadHighlight);
        WakeWhenAsked();
        EXPECT_FALSE(desk->NextWake());
    }
}

TEST_F(DeskTest, AHeldCardShowsAtTheLookThatTakesItsSecondRepeat)
{
    // A reader repeating the code while the card lies on it: the look that takes the second
    // repeat's last byte shows the code, without waiting for the line to rest.
    Start();
    ports.Plug("COM4");
    ConnectAndSeeTheLineRest();
    now += 1s;
    const std::pair<std::chrono::microseconds, std::vector<std::uint8_t>> pieces[] = {
        {20835us, Code}, {25ms, {0x04, 0xA1, 0x3C, 0x7F}}, {4167us, {0x22}}};
    for (const auto& [after, piece] : pieces) {
        EXPECT_EQ(desk->View().cardCode, "00 00 00 00 00") << "one repeat and a piece";
        now += after;
        ports.Arrive("COM4", piece);
        Readable(now);
    }
    EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ");
    EXPECT_EQ(desk->View().codeReads, 1);
}

TEST_F(DeskTest, NothingWakesWhileNothingHappens)
{
    Start();
    ports.Plug("COM4");
    EXPECT_FALSE(desk->NextWake()) << "before the first connect";
    ConnectAndSeeTheLineRest();
    EXPECT_FALSE(desk->NextWake()) << "connected to a silent reader";
    desk->ToggleConnection(now);
    EXPECT_EQ(desk->View().status, "Rozłączono");
    EXPECT_FALSE(desk->NextWake()) << "after Rozłącz";
    EXPECT_FALSE(desk->View().watchPort);
}

TEST_F(DeskTest, DisconnectingKeepsTheLastCode)
{
    Start();
    ports.Plug("COM4");
    ConnectAndSeeTheLineRest();
    ports.Arrive("COM4", Code);
    ReadableThenWakeUntilIdle();
    desk->ToggleConnection(now);
    EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ");
    EXPECT_FALSE(ports.IsOpen("COM4"));
}

TEST_F(DeskTest, BytesWithALineErrorShowNothing)
{
    Start();
    ports.Plug("COM4");
    ConnectAndSeeTheLineRest();
    ports.Arrive("COM4", Code, /*lineError=*/true);
    ReadableThenWakeUntilIdle();
    EXPECT_EQ(desk->View().cardCode, "00 00 00 00 00");
}

TEST_F(DeskTest, AWatchThatFindsNothingTwiceRunningRestsForAWhile)
{
    // Readable with nothing to read once is a wait that ended for bytes a look then took: the watch
    // goes on. Twice running, the port stays readable: the watch must not fire again and again, and
    // must come back, or bytes would wait for a look nobody asked for.
    Start();
    ports.Plug("COM4");
    ConnectAndSeeTheLineRest();
    Readable(now);
    EXPECT_TRUE(desk->View().watchPort);
    EXPECT_FALSE(desk->NextWake());
    Readable(now);
    EXPECT_FALSE(desk->View().watchPort);
    EXPECT_EQ(desk->NextWake(), now + Desk::WatchRest);
    WakeWhenAsked();
    EXPECT_TRUE(desk->View().watchPort);
    EXPECT_FALSE(desk->NextWake());
}

TEST_F(DeskTest, ACardHandedOverInPiecesShowsWhenEachWaitAlsoEndsForBytesAlreadyTaken)
{
    // A wait for the port's events is armed before each look reads, so it also ends for bytes that
    // look then takes: each piece brings a second readable that finds nothing.
    const std::pair<const char*, std::vector<std::vector<std::uint8_t>>> cases[] = {
        {"byte by byte", {{0x04}, {0xA1}, {0x3C}, {0x7F}, {0x22}}},
        {"in pieces of two and three", {{0x04, 0xA1}, {0x3C, 0x7F, 0x22}}},
    };
    for (const auto& [name, pieces] : cases) {
        Start();
        ports.Plug("COM4");
        ConnectAndSeeTheLineRest();
        for (const std::vector<std::uint8_t>& piece : pieces) {
            now += std::chrono::microseconds(4167) * static_cast<int>(piece.size());
            ports.Arrive("COM4", piece);
            ASSERT_TRUE(desk->View().watchPort) << name;
            Readable(now);
            Readable(now + 100us);
        }
        while (desk->NextWake())
            WakeWhenAsked();
        EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ") << name;
    }
}

TEST(CodeEndNamed, ReadsTheSettingsFilesNames)
{
    const std::pair<const char*, std::optional<CodeEnd>> cases[] = {
        {"", CodeEnd::Unknown}, {"  ", CodeEnd::Unknown}, {"NONE", CodeEnd::None}, {"cr", CodeEnd::CR},
        {" LF ", CodeEnd::LF},  {"CrLf", CodeEnd::CRLF},  {"CR LF", std::nullopt}, {"0D", std::nullopt},
    };
    for (const auto& [name, end] : cases)
        EXPECT_EQ(CodeEndNamed(name), end) << '"' << name << '"';
}

TEST_F(DeskTest, AReaderThatEndsItsCodesWithCRIsNamedInTheSettingsFile)
{
    const std::vector<std::uint8_t> codeThenCR = {0x04, 0xA1, 0x3C, 0x7F, 0x22, 0x0D};
    const std::pair<const char*, const char*> cases[] = {
        {"[CONFIG]\nCOMPORT=COM4\n", "00 00 00 00 00"},
        {"[CONFIG]\nCOMPORT=COM4\nTERMINATOR=CR\n", "04 A1 3C 7F 22 "},
        {"[CONFIG]\nCOMPORT=COM4\nTERMINATOR=LF\n", "00 00 00 00 00"},
        {"[CONFIG]\nCOMPORT=COM4\nTERMINATOR=ENTER\n", "00 00 00 00 00"},
    };
    for (const auto& [file, shown] : cases) {
        log.clear();
        Start(file);
        ports.Plug("COM4");
        ConnectAndSeeTheLineRest();
        ports.Arrive("COM4", codeThenCR);
        ReadableThenWakeUntilIdle();
        EXPECT_EQ(desk->View().cardCode, shown) << file;
        desk->ToggleConnection(now);
    }
    EXPECT_NE(log.find("\"ENTER\" is none of NONE, CR, LF, CRLF"), std::string::npos) << log;
}

TEST(LastContinued, IsTheMomentOfTheLatestContinue)
{
    (void)LastContinued();  // counting starts
    const Clock::time_point before = Clock::now();
    ASSERT_EQ(::raise(SIGCONT), 0);
    const Clock::time_point after = Clock::now();
    const std::optional<Clock::time_point> continued = LastContinued();
    ASSERT_TRUE(continued);
    EXPECT_GE(*continued, before);
    EXPECT_LE(*continued, after);
}

TEST_F(DeskTest, BytesFoundAsTheProgramGoesOnAfterAStopShowNothing)
{
    // Stopped after the line was seen at rest: five bytes came in three bursts 60 ms apart, and
    // the look as the program goes on finds them together. How long they waited is unknowable.
    // A card that comes once the program runs again shows.
    Start();
    ports.Plug("COM4");
    ConnectAndSeeTheLineRest();
    ports.Arrive("COM4", {0x01, 0x02});
    ports.Arrive("COM4", {0x03, 0x04});
    ports.Arrive("COM4", {0x05});
    now += 5s;
    continuedAt = now;
    Readable(now + 2ms);
    now += 2ms;
    while (desk->NextWake())
        WakeWhenAsked();
    EXPECT_EQ(desk->View().cardCode, "00 00 00 00 00");

    now += Desk::ContinuedLookWindow;
    ports.Arrive("COM4", Code);
    ReadableThenWakeUntilIdle();
    EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ");
}

TEST_F(DeskTest, TheSettingsOpenOnlyWhileDisconnectedAndHoldTheConnectToggle)
{
    // Whoever asks, a disabled Ustawienia opens nothing, and Połącz does nothing while Konfiguracja
    // is open: it would open the port the dialog may be about to change.
    Start();
    ports.Plug("COM4");
    {
        const std::optional<Desk::SettingsOpen> open = desk->OpenSettings();
        ASSERT_TRUE(open);
        desk->ToggleConnection(now);
        EXPECT_FALSE(desk->Connected());
        EXPECT_EQ(desk->View().status, "");
    }
    desk->ToggleConnection(now);
    ASSERT_TRUE(desk->Connected());
    EXPECT_FALSE(desk->OpenSettings());
    desk->ToggleConnection(now);
    EXPECT_FALSE(desk->Connected());
}

TEST_F(DeskTest, NewsOfAnEarlierConnectionIsDropped)
{
    Start();
    ports.Plug("COM4");
    ConnectAndSeeTheLineRest();
    const int first = desk->View().connection;
    desk->ToggleConnection(now);
    ConnectAndSeeTheLineRest();
    ports.Arrive("COM4", Code);
    desk->PortReadable(first, now);
    EXPECT_FALSE(desk->NextWake()) << "the bytes were not looked at";
    ReadableThenWakeUntilIdle();
    EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ");
}

// Plays bytes reaching COM4, each at its moment after `from`, as a window does: a look when the
// port turns readable while the view says to watch it, and a wake-up when the desk asks. Returns
// how many times the desk was called between `from` and `until`.
int PlayAsAWindow(Desk& desk, FakeReaderPorts& ports, Clock::time_point from, Clock::time_point until,
                  const std::vector<std::pair<Clock::duration, std::vector<std::uint8_t>>>& arrivals)
{
    int calls = 0;
    auto next = arrivals.begin();
    for (;;) {
        const std::optional<Clock::time_point> wake = desk.NextWake();
        const std::optional<Clock::time_point> arrival =
            next == arrivals.end() ? std::nullopt : std::optional(from + next->first);
        if (arrival && (!wake || *arrival < *wake) && *arrival <= until) {
            ports.Arrive("COM4", next->second);
            ++next;
            if (desk.View().watchPort) {
                desk.PortReadable(desk.View().connection, *arrival);
                ++calls;
            }
        } else if (wake && *wake <= until) {
            desk.Wake(*wake);
            ++calls;
        } else {
            return calls;
        }
    }
}

// Bytes one by one as the line sends them at 2400 bit/s, `count` of them from `start`, repeating
// `pattern`.
std::vector<std::pair<Clock::duration, std::vector<std::uint8_t>>> Paced(Clock::duration start,
                                                                         const std::vector<std::uint8_t>& pattern,
                                                                         std::size_t count, Clock::duration every)
{
    std::vector<std::pair<Clock::duration, std::vector<std::uint8_t>>> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const Clock::duration repeat = every * static_cast<int>(i / pattern.size());
        const Clock::duration within = std::chrono::microseconds(4167) * static_cast<int>(i % pattern.size() + 1);
        bytes.push_back({start + repeat + within, {pattern[i % pattern.size()]}});
    }
    return bytes;
}

TEST_F(DeskTest, ALineThatNeverRestsIsLookedAtOncePerQuietGap)
{
    // A card left on a reader that repeats its code every 30 ms, and a flood of bytes back to
    // back, for 2 s each: byte by byte they would wake the desk hundreds of times a second. Once
    // the burst cannot be a code (or its code is known), a look each time the line might have
    // rested is enough.
    const std::vector<std::uint8_t> flood = {0x5A, 0xA5, 0x3C, 0xC3, 0x96, 0x69, 0x0F};
    const std::pair<const char*, std::vector<std::pair<Clock::duration, std::vector<std::uint8_t>>>> lines[] = {
        {"a card left on a repeating reader", Paced(0ms, Code, 2000 / 30 * Code.size(), 30ms)},
        {"a flood", Paced(0ms, flood, 480, flood.size() * std::chrono::microseconds(4167))},
    };
    for (const auto& [name, line] : lines) {
        Start();
        ports.Plug("COM4");
        ConnectAndSeeTheLineRest();
        const Clock::time_point from = now;
        const int calls = PlayAsAWindow(*desk, ports, from, from + 2s, line);
        EXPECT_LE(calls, 2 * 30) << name;
        EXPECT_EQ(desk->View().cardCode, name == lines[0].first ? "04 A1 3C 7F 22 " : "00 00 00 00 00") << name;

        // Once the line rests, the next card is looked at byte by byte again, and shows.
        now = from + 3s;
        PlayAsAWindow(*desk, ports, now, now + 1s, Paced(0ms, {0x70, 0x61, 0x62, 0x63, 0x64}, 5, 0ms));
        EXPECT_EQ(desk->View().cardCode, "70 61 62 63 64 ") << name;
        EXPECT_TRUE(desk->View().watchPort) << name;
        EXPECT_FALSE(desk->NextWake()) << name;
    }
}

// Two cards laid one soon after the other: the first proves to be a code, and shows, at the look
// that sees the line rest behind it; the second may begin right after that look. Each shows, once.
TEST_F(DeskTest, TwoCardsCloseTogetherShowOneAfterTheOther)
{
    const std::vector<std::uint8_t> nextCard = {0x70, 0x61, 0x62, 0x63, 0x64};
    // Since the line was seen at rest: the first card's rest is seen at 70.8 ms.
    for (const Clock::duration secondAt : {std::chrono::milliseconds(67), std::chrono::milliseconds(120),
                                           std::chrono::milliseconds(150)}) {
        SCOPED_TRACE(::testing::Message() << "the second card " << secondAt / 1ms << " ms after the rest");
        Start();
        std::vector<std::string> shown;
        DeskSession session = FakeSession(sessionState);
        session.localTime = [&] {
            shown.push_back(desk->View().cardCode);
            return LocalMoment{};
        };
        desk->UseSession(std::move(session));
        ports.Plug("COM4");
        ConnectAndSeeTheLineRest();
        auto line = Paced(10ms, Code, Code.size(), 0ms);
        const auto second = Paced(secondAt, nextCard, nextCard.size(), 0ms);
        line.insert(line.end(), second.begin(), second.end());
        PlayAsAWindow(*desk, ports, now, now + 1s, line);
        EXPECT_EQ(shown, (std::vector<std::string>{"04 A1 3C 7F 22 ", "70 61 62 63 64 "}));
    }
}

// --- a reader that vanishes ----------------------------------------------------------------------

class VanishingReader : public DeskTest {
protected:
    // Connected to a reader on COM4 that then vanishes.
    void ConnectThenUnplug(std::optional<SerialDeviceIdentity> identity)
    {
        Start();
        if (windowReportsArrivals)
            desk->ReportsDeviceArrivals();
        ports.Plug("COM4", identity);
        ConnectAndSeeTheLineRest();
        ports.Unplug("COM4");
        Readable(now);
    }

    // Wakes the desk each time it asks, for `period`.
    void WaitFor(Clock::duration period)
    {
        const Clock::time_point until = now + period;
        while (desk->NextWake() && *desk->NextWake() <= until)
            WakeWhenAsked();
        now = until;
    }

    // Whether the desk is told that its window reports devices arriving, as the Windows one does.
    bool windowReportsArrivals = false;
};

TEST_F(VanishingReader, IsLetGoAtOnce)
{
    ConnectThenUnplug(Reader);
    EXPECT_FALSE(desk->Connected());
    EXPECT_EQ(desk->View().status, "Rozłączono");
    EXPECT_EQ(desk->View().connectCaption, "Połącz");
    EXPECT_TRUE(desk->View().settingsEnabled);
}

TEST_F(VanishingReader, IsTakenBackWhenTheSameDeviceReturns)
{
    ConnectThenUnplug(Reader);
    WaitFor(3s);
    EXPECT_FALSE(desk->Connected());

    ports.Plug("COM4", Reader);
    WaitFor(Desk::ReaderWatchInterval);
    EXPECT_TRUE(desk->Connected());
    EXPECT_EQ(desk->View().status, "Połączono");
    EXPECT_EQ(desk->View().connectCaption, "Rozłącz");
}

TEST_F(VanishingReader, AnotherDeviceUnderItsNameIsLeftAlone)
{
    ConnectThenUnplug(Reader);
    ports.Plug("COM4", OtherAdapter);
    WaitFor(5s);
    EXPECT_FALSE(ports.IsOpen("COM4"));
    ASSERT_TRUE(desk->NextWake()) << "still watching for the reader";

    ports.Unplug("COM4");
    ports.Plug("COM4", Reader);
    WaitFor(Desk::ReaderWatchInterval);
    EXPECT_TRUE(desk->Connected());
}

TEST_F(VanishingReader, WithNothingToKnowItByIsNotWatchedFor)
{
    ConnectThenUnplug(std::nullopt);
    EXPECT_FALSE(desk->NextWake());
    ports.Plug("COM4");
    WaitFor(5s);
    EXPECT_FALSE(ports.IsOpen("COM4"));
}

TEST_F(VanishingReader, IsLeftToTheUserOnceTheyAct)
{
    const std::pair<const char*, void (*)(Desk&, Clock::time_point)> actions[] = {
        {"Połącz", [](Desk& d, Clock::time_point t) { d.ToggleConnection(t); }},
        {"Ustawienia", [](Desk& d, Clock::time_point) { (void)d.OpenSettings(); }},
    };
    for (const auto& [name, act] : actions) {
        ConnectThenUnplug(Reader);
        act(*desk, now);
        ports.Plug("COM4", Reader);
        WaitFor(5s);
        EXPECT_FALSE(desk->Connected()) << name;
        EXPECT_FALSE(desk->NextWake()) << name;
    }
}

// The user's own Rozłącz lets the reader go for good, though its adapter could tell it from others:
// neither a wake-up nor a device arriving takes it back, however long it stays plugged in. Whether
// it was connected by the user or taken back after it vanished.
TEST_F(VanishingReader, IsNeverTakenBackAfterTheUsersOwnRozlacz)
{
    for (const bool arrivalsReported : {false, true}) {
        for (const bool takenBack : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (arrivalsReported ? "arrivals reported" : "looks on a timer")
                                              << (takenBack ? ", taken back after it vanished" : ""));
            windowReportsArrivals = arrivalsReported;
            ConnectThenUnplug(Reader);
            ports.Plug("COM4", Reader);
            if (takenBack) {
                desk->DevicesArrived(now);
                WaitFor(Desk::ReaderWatchInterval);
                ASSERT_TRUE(desk->Connected());
            } else {
                desk->ToggleConnection(now);
                ASSERT_TRUE(desk->Connected());
            }

            desk->ToggleConnection(now);
            ASSERT_FALSE(desk->Connected());
            EXPECT_FALSE(desk->NextWake()) << "nothing is awaited";
            now += 5 * Desk::ReaderWatchInterval;
            desk->Wake(now);
            desk->DevicesArrived(now);
            EXPECT_FALSE(desk->Connected());
            EXPECT_FALSE(ports.IsOpen("COM4"));
            EXPECT_EQ(desk->View().status, "Rozłączono");
            ports.Unplug("COM4");
        }
    }
}

// A window that is told of devices arriving reports them, and the desk looks then, not on a timer.
class VanishingReaderWithArrivalsReported : public VanishingReader {
protected:
    VanishingReaderWithArrivalsReported() { windowReportsArrivals = true; }
};

TEST_F(VanishingReaderWithArrivalsReported, IsLookedForAtEachArrivalOnly)
{
    ConnectThenUnplug(Reader);
    EXPECT_FALSE(desk->NextWake()) << "no look on a timer";

    // Another adapter given the freed name arrives: it is left alone, and the watch goes on.
    ports.Plug("COM4", OtherAdapter);
    desk->DevicesArrived(now);
    EXPECT_FALSE(ports.IsOpen("COM4"));
    EXPECT_FALSE(desk->Connected());
    ports.Unplug("COM4");

    // The reader is back, but no arrival has been reported yet: a wake, for whatever reason, does
    // not look.
    ports.Plug("COM4", Reader);
    now += 5s;
    desk->Wake(now);
    EXPECT_FALSE(desk->Connected());

    desk->DevicesArrived(now);
    EXPECT_TRUE(desk->Connected());
    EXPECT_EQ(desk->View().status, "Połączono");
    EXPECT_EQ(desk->View().connectCaption, "Rozłącz");
}

TEST_F(VanishingReaderWithArrivalsReported, AnArrivalTakesNothingThatIsNotAwaited)
{
    const std::pair<const char*, void (*)(Desk&, Clock::time_point)> before[] = {
        {"nothing to know it by", [](Desk&, Clock::time_point) {}},
        {"Połącz", [](Desk& d, Clock::time_point t) { d.ToggleConnection(t); }},
        {"Ustawienia", [](Desk& d, Clock::time_point) { (void)d.OpenSettings(); }},
    };
    for (const auto& [name, act] : before) {
        ConnectThenUnplug(std::string_view(name) == before[0].first ? std::nullopt
                                                                    : std::optional(Reader));
        act(*desk, now);
        ports.Plug("COM4", Reader);
        desk->DevicesArrived(now);
        EXPECT_FALSE(desk->Connected()) << name;
        EXPECT_FALSE(ports.IsOpen("COM4")) << name;
        ports.Unplug("COM4");
    }

    // After the user's own Rozłącz.
    Start();
    desk->ReportsDeviceArrivals();
    ports.Plug("COM4", Reader);
    ConnectAndSeeTheLineRest();
    desk->ToggleConnection(now);
    desk->DevicesArrived(now);
    EXPECT_FALSE(desk->Connected());
}

// --- the port chosen in the settings dialog ------------------------------------------------------

TEST_F(DeskTest, AChosenPortIsUsedAndRemembered)
{
    Start("[CONFIG]\nCOMPORT=COM1\n[OTHER]\nKEY=1\n");
    EXPECT_TRUE(desk->ChoosePort("COM7"));
    EXPECT_EQ(desk->View().portName, "COM7");
    EXPECT_EQ(desk->PortName(), "COM7");
    EXPECT_EQ(ReadBytes(settingsFile), "[CONFIG]\nCOMPORT=COM7\n[OTHER]\nKEY=1\n");

    EXPECT_TRUE(desk->ChoosePort(""));
    EXPECT_EQ(desk->View().portName, "");
    ports.Plug("COM7");
    desk->ToggleConnection(now);
    EXPECT_EQ(desk->View().status, "Nie można otworzyć portu !");
}

// What OK takes is what the next start reads back: the blanks around a name go, as a read of the
// settings file drops them; every other byte stays, up to the longest value a read gives back.
TEST_F(DeskTest, AChosenPortIsTheOneTheNextStartReads)
{
    const std::string longest = "/dev/serial/by-id/" + std::string(profile::MaxValueLength - 18, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"  /dev/pts/0  ", "/dev/pts/0"},
        {"\t/dev/ttyUSB0 \t", "/dev/ttyUSB0"},
        {" COM5", "COM5"},
        {"/dev/serial/by-id/my reader", "/dev/serial/by-id/my reader"},
        {"   ", ""},
        {"/dev/serial/by-id/czytnik-\xbf", "/dev/serial/by-id/czytnik-\xbf"},
        {longest, longest},
        {"  " + longest + "  ", longest},
    };
    for (const auto& [typed, taken] : cases) {
        SCOPED_TRACE("'" + typed.substr(0, 40) + "'");
        Start("[CONFIG]\nCOMPORT=COM1\n");
        EXPECT_TRUE(desk->ChoosePort(typed));
        EXPECT_EQ(desk->PortName(), taken);
        EXPECT_EQ(desk->View().portName, taken);
        EXPECT_EQ(Desk(settingsFile, ports, Log()).PortName(), taken) << "the next start";
    }
}

// A name longer than a read gives back would come back cut at the next start: it is refused, and
// nothing changes.
TEST_F(DeskTest, APortNameTooLongToBeReadBackIsRefused)
{
    const std::string file = "[CONFIG]\nCOMPORT=COM1\n";
    const std::string cases[] = {
        std::string(profile::MaxValueLength + 1, 'x'),
        // Counted in the bytes of its UTF-8, which is what a read cuts: 2046 + 2.
        " " + std::string(profile::MaxValueLength - 1, 'x') + "ą ",
        std::string(5000, 'x'),
    };
    for (const std::string& typed : cases) {
        SCOPED_TRACE(typed.size());
        Start(file);
        const Result<void> chosen = desk->ChoosePort(typed);
        ASSERT_FALSE(chosen) << "taken";
        EXPECT_EQ(chosen.Error().text, "Nazwa portu jest za długa");
        EXPECT_EQ(chosen.Error().detail,
                  "Z pliku ustawień odczytuje się najwyżej 2047 bajtów nazwy; dłuższa "
                  "wróciłaby przy następnym uruchomieniu obcięta.");
        EXPECT_EQ(desk->PortName(), "COM1");
        EXPECT_EQ(desk->View().portName, "COM1");
        EXPECT_EQ(ReadBytes(settingsFile), file);
    }
}

// The name in use is the open line's: while connected no window may change it, even one that
// was opened before the connect.
TEST_F(DeskTest, APortIsNotChosenWhileConnected)
{
    const std::string file = "[CONFIG]\nCOMPORT=COM5\n";
    Start(file);
    ports.Plug("COM5");
    ConnectAndSeeTheLineRest();
    const Result<void> chosen = desk->ChoosePort("COM7");
    ASSERT_FALSE(chosen) << "taken";
    EXPECT_EQ(chosen.Error().text, "Nie można zmienić portu podczas połączenia");
    EXPECT_EQ(chosen.Error().detail, "Port COM5 jest otwarty; najpierw naciśnij Rozłącz.");
    EXPECT_EQ(desk->PortName(), "COM5");
    EXPECT_EQ(desk->View().portName, "COM5");
    EXPECT_EQ(desk->View().status, "Połączono");
    EXPECT_TRUE(desk->Connected());
    EXPECT_EQ(ReadBytes(settingsFile), file);

    // Once disconnected, the same choice is taken.
    desk->ToggleConnection(now);
    EXPECT_TRUE(desk->ChoosePort("COM7"));
    EXPECT_EQ(desk->View().portName, "COM7");
    EXPECT_EQ(ReadBytes(settingsFile), "[CONFIG]\nCOMPORT=COM7\n");
}

TEST_F(DeskTest, AChosenPortThatCannotBeRememberedIsStillUsed)
{
    // A save makes a missing folder, but not one under a file (not even as root).
    const std::filesystem::path file = folder.Path() / "a file";
    std::ofstream(file) << "x";
    const std::filesystem::path unwritable = file / "vorlin-desktop" / "vorlin-desktop.ini";
    desk = std::make_unique<Desk>(unwritable, ports, Log());
    const Result<void> chosen = desk->ChoosePort("COM7");
    ASSERT_FALSE(chosen) << "remembered";
    // The save's own words, as the error box shows them under each other.
    EXPECT_EQ(chosen.Error().text, "Unable to write to " + unwritable.string());
    EXPECT_EQ(chosen.Error().detail,
              "Unable to make the folder " + (file / "vorlin-desktop").string() + ": Not a directory");
    EXPECT_EQ(desk->View().portName, "COM7");
    ports.Plug("COM7");
    desk->ToggleConnection(now);
    EXPECT_TRUE(desk->Connected());
}

}  // namespace
