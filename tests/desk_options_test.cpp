// The "Opcje" menu as the desk keeps it: the options in the settings file, connecting at start,
// typing each code into another program's window, the start with the session. The ports, the
// session and the settings file are the test's.

#include "desk/Desk.h"
#include "desk/Settings.h"
#include "desk/ShownCode.h"
#include "support/FakeReaderPorts.h"
#include "support/FakeSession.h"
#include "support/Files.h"

#include <chrono>
#include <fstream>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = Desk::Clock;

// Traced through the expected texts below: hex is all five bytes, 04A13C7F22; decimal is the last
// four as one big-endian number, 0xA13C7F22 = 2705096482; the 26-bit form is the third byte and
// the last two, 0x3C = 060 and 0x7F22 = 32546.
const std::vector<std::uint8_t> Code = {0x04, 0xA1, 0x3C, 0x7F, 0x22};

// The order of the fields matters: the desk is declared after the ports, the session state and the
// log it works with, so it is destroyed before them, and the folder outlives everything.
class DeskOptionsTest : public ::testing::Test {
protected:
    // A desk started beside `content` as its settings file (none when empty), as the window starts it.
    Desk& Start(const std::string& content = {})
    {
        // With empty content the file on disk stays as it was, so a second Start() reads back what
        // the previous desk saved. The temporary stream closes at the end of its statement, before
        // the desk reads.
        if (!content.empty())
            std::ofstream(settingsFile) << content;
        // The new desk is built before the assignment destroys the previous one; only Start()
        // below may open a port, when the old desk is gone.
        desk = std::make_unique<Desk>(settingsFile, ports, [this](const std::string& line) { log += line + '\n'; });
        // The session comes before Start(), which already needs its date to drop day files that
        // are too old.
        desk->UseSession(FakeSession(session));
        desk->Start(now);
        return *desk;
    }

    // Needs a disconnected desk set to COM4, since the toggle would otherwise disconnect. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void Connect()
    {
        ports.Plug("COM4");
        desk->ToggleConnection(now);
        ASSERT_EQ(desk->View().status, "Połączono");
        // A fresh line may be in the middle of a code, so it must be seen at rest before arriving
        // bytes can count as one.
        WakeUntilIdle();
    }

    // Bytes arrive at once; the desk is woken as it asks until it asks no more.
    void Arrive(const std::vector<std::uint8_t>& bytes)
    {
        // Two seconds part this burst from the one before, so the same card laid twice counts as
        // two reads and not as one held card.
        now += 2s;
        ports.Arrive("COM4", bytes);
        // The number must be that of the current connection: the desk drops news of an earlier
        // one.
        desk->PortReadable(desk->View().connection, now);
        // A code shows only once the line is seen to rest behind it, so without these wake-ups a
        // test would look too early.
        WakeUntilIdle();
    }

    // Bounded: a desk that never rests fails the test rather than hanging it.
    void WakeUntilIdle()
    {
        for (int wakes = 0; const std::optional<Clock::time_point> next = desk->NextWake(); ++wakes) {
            ASSERT_LT(wakes, 100) << "the desk never rests";
            // A wake-up may be asked for at a moment already past; the test's clock must not run
            // backwards.
            now = std::max(now, *next);
            desk->Wake(now);
        }
    }

    TempFolder folder{"desk_options_test"};
    const std::filesystem::path settingsFile = folder.Path() / "vorlin-desktop.ini";
    FakeReaderPorts ports;
    // Tests change this after Start() and the desk meets the change at its next call, as with the
    // time or a typing failure.
    FakeSessionState session;
    std::string log;
    std::unique_ptr<Desk> desk;
    Clock::time_point now = Clock::time_point{} + 1h;
};

// --- the settings file ---------------------------------------------------------------------------

TEST(LoadOptions, ReadsEachKeyAsWindowsReadsANumberAndTheFormByName)
{
    TempFolder folder("load_options");
    const std::filesystem::path file = folder.Path() / "vorlin-desktop.ini";
    // Numbers are read leniently: 01 and 2 are on, "1 ; tak" is 1, while "tak", 00 and an empty
    // value are off. Names of sections, keys and forms ignore case, and hex26, which is no form,
    // leaves typing off.
    const struct {
        const char* content;
        DeskOptions expected;
    } cases[] = {
        {"", {}},
        {"[CONFIG]\nCOMPORT=COM1\n", {}},
        {"[CONFIG]\nAUTOCONNECT=1\nONTOP=1\nTYPECODE=hex\nTYPEENTER=1\nLOGREADS=1\n",
         {.connectAtStart = true, .alwaysOnTop = true, .typeCode = CodeForm::Hex, .typeEnter = true, .logReads = true}},
        {"[CONFIG]\nAUTOCONNECT=01\nONTOP=2\nTYPECODE=DEC\n",
         {.connectAtStart = true, .alwaysOnTop = true, .typeCode = CodeForm::Decimal}},
        {"[config]\nautoconnect = 1 ; tak\ntypecode=W26\n", {.connectAtStart = true, .typeCode = CodeForm::Facility26}},
        {"[CONFIG]\nAUTOCONNECT=0\nONTOP=tak\nTYPECODE=hex26\nTYPEENTER=\nLOGREADS=00\n", {}},
        // Another section's keys are not ours.
        {"[OTHER]\nAUTOCONNECT=1\n[CONFIG]\nCOMPORT=COM1\n", {}},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::trunc) << c.content;
        const Result<DeskOptions> loaded = LoadOptions(file);
        ASSERT_TRUE(loaded) << c.content;
        // The whole struct is compared, so an option that a case does not name must have kept its
        // default.
        EXPECT_EQ(*loaded, c.expected) << c.content;
    }
    // A missing file is no error: it gives the defaults.
    std::filesystem::remove(file);
    EXPECT_EQ(*LoadOptions(file), DeskOptions{}) << "no file";
}

TEST(SaveOptions, WritesOnlyTheKeysThatChangedAndKeepsEveryOtherByte)
{
    TempFolder folder("save_options");
    const std::filesystem::path file = folder.Path() / "vorlin-desktop.ini";
    // The CRLF ends and the blank after ONTOP=1 are there to be lost by a careless rewrite;
    // writing and comparing in binary keeps them visible.
    const std::string before = "; the desk's\r\n[CONFIG]\r\nCOMPORT=COM3\r\nONTOP=1 \r\n[OTHER]\r\nX=1\r\n";
    std::ofstream(file, std::ios::binary) << before;
    const DeskOptions onTop{.alwaysOnTop = true};

    ASSERT_TRUE(SaveOptions(file, onTop, onTop));
    EXPECT_EQ(ReadBytes(file), before) << "nothing changed, nothing written";

    DeskOptions changed = onTop;
    changed.typeCode = CodeForm::Facility26;
    ASSERT_TRUE(SaveOptions(file, onTop, changed));
    // The new key goes at the end of [CONFIG], before [OTHER], with the file's own CRLF. ONTOP did
    // not change, so its trailing blank survives.
    EXPECT_EQ(ReadBytes(file), "; the desk's\r\n[CONFIG]\r\nCOMPORT=COM3\r\nONTOP=1 \r\nTYPECODE=w26\r\n[OTHER]\r\nX=1\r\n");
    EXPECT_EQ(*LoadOptions(file), changed);

    DeskOptions off = changed;
    off.alwaysOnTop = false;
    off.typeCode.reset();
    ASSERT_TRUE(SaveOptions(file, changed, off));
    // How an option turned off is written is left open; only what a load makes of it counts.
    EXPECT_EQ(*LoadOptions(file), DeskOptions{});
    // COM4 is the fallback here, so COM3 can only have come from the file.
    EXPECT_EQ(*LoadSettings(file, "COM4"), "COM3") << "the port stays";
}

TEST_F(DeskOptionsTest, AChangeIsInUseAtOnceAndRememberedForTheNextStart)
{
    Start("[CONFIG]\nCOMPORT=COM4\n");
    const DeskOptions options{.connectAtStart = true, .alwaysOnTop = true, .typeCode = CodeForm::Decimal,
                              .typeEnter = true, .logReads = true};
    ASSERT_TRUE(desk->ChangeOptions(options));
    EXPECT_EQ(desk->View().options, options);
    ports.Plug("COM4");
    // No content is passed, so this desk reads the file that ChangeOptions wrote. The port is
    // plugged in beforehand because Start() itself connects.
    EXPECT_EQ(Start().View().options, options);
    EXPECT_TRUE(desk->Connected()) << "and connected at start";
}

TEST_F(DeskOptionsTest, AChangeThatCannotBeRememberedStaysInUseForThisRunAndSaysWhy)
{
    // A folder in the file's place makes the write fail whatever the user's rights.
    std::filesystem::create_directory(settingsFile);
    Start();
    const Result<void> changed = desk->ChangeOptions(DeskOptions{.alwaysOnTop = true});
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.Error().text, "Unable to write to " + settingsFile.string());
    EXPECT_TRUE(desk->View().options.alwaysOnTop);
}

// --- connecting at start -------------------------------------------------------------------------

TEST_F(DeskOptionsTest, ConnectsAtStartOnlyWhenAsked)
{
    ports.Plug("COM4");
    // The port is there for both starts, so AUTOCONNECT alone makes the difference.
    EXPECT_FALSE(Start("[CONFIG]\nCOMPORT=COM4\n").Connected());
    EXPECT_EQ(desk->View().status, "");
    EXPECT_TRUE(Start("[CONFIG]\nCOMPORT=COM4\nAUTOCONNECT=1\n").Connected());
    EXPECT_EQ(desk->View().status, "Połączono");
    EXPECT_EQ(desk->View().connectCaption, "Rozłącz");
    EXPECT_FALSE(desk->View().settingsEnabled);
}

TEST_F(DeskOptionsTest, AReaderNotThereAtStartIsConnectedWhenItAppears)
{
    Start("[CONFIG]\nCOMPORT=COM4\nAUTOCONNECT=1\n");
    EXPECT_FALSE(desk->Connected());
    EXPECT_EQ(desk->View().status, "Nie można otworzyć portu !");
    EXPECT_NE(desk->View().statusReason.find("Połączy się, gdy port się pojawi."), std::string::npos)
        << desk->View().statusReason;
    EXPECT_NE(log.find("COM4"), std::string::npos) << "said as Połącz says it";

    // Looked for each second, as a vanished reader is, until it is there.
    now = *desk->NextWake();
    // This look finds nothing and must ask for another, or there would be no next wake-up to read
    // below.
    desk->Wake(now);
    EXPECT_FALSE(desk->Connected());
    ports.Plug("COM4");
    now = *desk->NextWake();
    desk->Wake(now);
    EXPECT_TRUE(desk->Connected());
    EXPECT_EQ(desk->View().status, "Połączono");
    WakeUntilIdle();
    Arrive(Code);
    EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ");
}

TEST_F(DeskOptionsTest, AWindowToldOfArrivingDevicesLooksOnlyThen)
{
    Start("[CONFIG]\nCOMPORT=COM4\nAUTOCONNECT=1\n");
    // The failed start has already asked for a timed look; this call must withdraw it.
    desk->ReportsDeviceArrivals();
    EXPECT_FALSE(desk->NextWake()) << "nothing wakes while nothing arrives";
    ports.Plug("COM4");
    desk->DevicesArrived(now);
    EXPECT_TRUE(desk->Connected());
}

TEST_F(DeskOptionsTest, OnlyAMissingReaderIsWaitedForAndTheUserTakesOver)
{
    PortOpenFailure busy;
    busy.problem = PortOpenProblem::Busy;
    busy.path = "COM4";
    ports.Plug("COM4");
    // The port exists but is held by another program, so its appearing cannot be waited for.
    ports.Refuse("COM4", busy);
    Start("[CONFIG]\nCOMPORT=COM4\nAUTOCONNECT=1\n");
    EXPECT_EQ(desk->View().status, "Nie można otworzyć portu !");
    EXPECT_EQ(desk->View().statusReason.find("pojawi"), std::string::npos) << "the user must act";
    EXPECT_FALSE(desk->NextWake());

    // COM5 was never plugged in, so this start does wait, unlike the busy COM4.
    Start("[CONFIG]\nCOMPORT=COM5\nAUTOCONNECT=1\n");
    ASSERT_TRUE(desk->NextWake());
    // Ustawienia: the user takes over, as from a watch for a vanished reader.
    ASSERT_TRUE(desk->OpenSettings());
    // The guard that OpenSettings returned is gone by now, so the watch has ended for good and is
    // not just paused while the dialog is open.
    EXPECT_FALSE(desk->NextWake());
}

// --- typing the code -----------------------------------------------------------------------------

TEST_F(DeskOptionsTest, EachCodeShownIsTypedOnceInTheChosenForm)
{
    const struct {
        const char* settings;
        std::string typed;
    } cases[] = {
        {"TYPECODE=hex\n", "04A13C7F22"},
        {"TYPECODE=hex\nTYPEENTER=1\n", "04A13C7F22\n"},
        {"TYPECODE=dec\nTYPEENTER=1\n", "2705096482\n"},
        {"TYPECODE=w26\n", "060,32546"},
        {"TYPEENTER=1\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The session state outlives each round's desk, so the texts typed in the last round must
        // go.
        session.typed.clear();
        Start(std::string("[CONFIG]\nCOMPORT=COM4\n") + c.settings);
        Connect();
        Arrive(Code);
        Arrive(Code);  // the same card laid again
        // Enter belongs to the same typed text as its code, so each read gives one entry, or none
        // when no form is chosen.
        const std::vector<std::string> expected =
            c.typed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.typed, c.typed};
        EXPECT_EQ(session.typed, expected);
        EXPECT_EQ(desk->View().codeReads, 2);
        desk->ToggleConnection(now);
    }
}

TEST_F(DeskOptionsTest, NothingIsTypedForNoiseIntoItsOwnWindowOrWhereTypingCannotWork)
{
    Start("[CONFIG]\nCOMPORT=COM4\nTYPECODE=hex\n");
    Connect();
    Arrive({0x04, 0xA1, 0x3C});                                // a piece of a code
    Arrive({0x55, 0x04, 0xA1, 0x3C, 0x7F, 0x22});              // a stray byte and a card
    // Three bytes are too few and six in one burst too many: only exactly five make a code here.
    EXPECT_EQ(desk->View().codeReads, 0);
    desk->ProgramFocused(true);
    Arrive(Code);
    // The code typed into its own window is still read and counted; only the typing is left out.
    EXPECT_EQ(desk->View().codeReads, 1);
    desk->ProgramFocused(false);
    Arrive(Code);
    // One entry for two reads: the code held back while the program had focus is not typed later
    // either.
    EXPECT_EQ(session.typed, std::vector<std::string>{"04A13C7F22"});

    session.whyCannotType = "W sesji Wayland nie można.";
    // The reason is handed over with the session, so the changed state has to be given to the desk
    // again.
    desk->UseSession(FakeSession(session));
    EXPECT_EQ(desk->View().whyCannotType, "W sesji Wayland nie można.");
    Arrive(Code);
    EXPECT_EQ(session.typed.size(), 1u);
    EXPECT_EQ(StatusToolTip(desk->View()).find("wpisywany"), std::string::npos)
        << "the tooltip does not say it is on";
}

TEST_F(DeskOptionsTest, TheStatusTooltipSaysTypingIsOnAndWhyACodeWasNotTyped)
{
    Start("[CONFIG]\nCOMPORT=COM4\nTYPECODE=w26\nTYPEENTER=1\n");
    Connect();
    EXPECT_EQ(StatusToolTip(desk->View()), "Kod jest wpisywany w aktywnym oknie: 26 bitów, z Enter");
    // The error's text and detail come out joined by a colon in the tooltip below.
    session.typingFails = Error{.text = "Unable to type", .detail = "The X server refused."};
    Arrive(Code);
    EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ") << "the code shows all the same";
    const std::string tip = StatusToolTip(desk->View());
    EXPECT_NE(tip.find("Nie udało się wpisać kodu: Unable to type: The X server refused."), std::string::npos) << tip;
    session.typingFails.reset();
    Arrive(Code);
    EXPECT_EQ(StatusToolTip(desk->View()).find("Nie udało się"), std::string::npos) << "gone after a code typed";
}

// --- the day files of reads ---------------------------------------------------------------------

TEST_F(DeskOptionsTest, EachCodeShownIsLoggedOnceInItsDaysFileAndNothingForNoise)
{
    Start("[CONFIG]\nCOMPORT=COM4\nLOGREADS=1\n");
    Connect();
    const std::filesystem::path day = folder.Path() / "odczyty" / "2026-12-18.csv";
    Arrive({0x55, 0x04, 0xA1, 0x3C, 0x7F, 0x22});  // a stray byte and a card: one burst, no code
    // Connecting alone makes no file; the first code shown does.
    EXPECT_FALSE(std::filesystem::exists(day)) << "nothing written while nothing is shown";
    Arrive(Code);
    session.now.second = 40;
    Arrive(Code);  // the same card laid again
    // Past midnight: the next day's file.
    session.now = LocalMoment{.year = 2026, .month = 12, .day = 19, .hour = 0, .minute = 0, .second = 2};
    Arrive({0x06, 0xC1, 0x2D, 0x0E, 0x9F});
    // The file opens with the UTF-8 byte order mark. The codes' number columns are written as
    // ="..." formulas, which makes a spreadsheet keep them as text, with the leading zeros of 060
    // and 045.
    const std::string header = "\xEF\xBB\xBFGodzina;Kod;Dziesiętnie;26 bitów\r\n";
    EXPECT_EQ(ReadBytes(day), header + "14:03:27;04 A1 3C 7F 22;\"=\"\"2705096482\"\"\";\"=\"\"060,32546\"\"\"\r\n"
                                  + "14:03:40;04 A1 3C 7F 22;\"=\"\"2705096482\"\"\";\"=\"\"060,32546\"\"\"\r\n");
    // Each day's file gets a header of its own.
    EXPECT_EQ(ReadBytes(folder.Path() / "odczyty" / "2026-12-19.csv"),
              header + "00:00:02;06 C1 2D 0E 9F;\"=\"\"3240955551\"\"\";\"=\"\"045,03743\"\"\"\r\n");
}

TEST_F(DeskOptionsTest, AFailedWriteSaysSoAndTheReadingGoesOn)
{
    // A plain file under the folder's name keeps the folder from being made, so every write fails
    // until it is removed.
    std::ofstream(folder.Path() / "odczyty") << "a file where the folder should be";
    Start("[CONFIG]\nCOMPORT=COM4\nLOGREADS=1\n");
    Connect();
    Arrive(Code);
    EXPECT_EQ(desk->View().cardCode, "04 A1 3C 7F 22 ");
    const std::string tip = StatusToolTip(desk->View());
    EXPECT_NE(tip.find("Nie udało się zapisać odczytu: Unable to write to"), std::string::npos) << tip;
    EXPECT_NE(log.find("odczyty"), std::string::npos) << log;
    Arrive({0x06, 0xC1, 0x2D, 0x0E, 0x9F});
    EXPECT_EQ(desk->View().cardCode, "06 C1 2D 0E 9F ") << "still reading";

    std::filesystem::remove(folder.Path() / "odczyty");
    // The next read tries again by itself: no restart or reconnect is needed.
    Arrive(Code);
    EXPECT_EQ(StatusToolTip(desk->View()).find("Nie udało się"), std::string::npos) << "gone once a line is written";
}

TEST_F(DeskOptionsTest, DaysNoLongerKeptGoAtStartAndAtANewDaysFirstRead)
{
    const std::filesystem::path logs = folder.Path() / "odczyty";
    std::filesystem::create_directories(logs);
    // 90 days before 18 December is 19 September.
    for (const char* name : {"2026-09-19.csv", "2026-09-18.csv", "notatki.csv"})
        std::ofstream(logs / name) << "x";
    Start("[CONFIG]\nCOMPORT=COM4\nLOGREADS=1\n");
    // Only names that are dates are subject to removal: the 90th day back stays, the 91st goes,
    // notatki.csv is left alone, all before any read.
    EXPECT_EQ(NamesIn(logs), (std::set<std::string>{"2026-09-19.csv", "notatki.csv"}));
    Connect();
    Arrive(Code);
    session.now.day = 19;
    Arrive(Code);
    // With the date at 19 December the limit moves to 20 September, so the file of 19 September
    // goes at that day's first read.
    EXPECT_EQ(NamesIn(logs), (std::set<std::string>{"2026-12-18.csv", "2026-12-19.csv", "notatki.csv"}))
        << "a program left running past midnight";
}

// --- the start with the session ------------------------------------------------------------------

TEST_F(DeskOptionsTest, TheStartWithTheSessionIsTheSystemsAsItSaysWhenTheMenuOpens)
{
    Start();
    session.startsWithSystem = true;
    // The view holds the last answer, not a live one, so the system's change is not seen yet.
    EXPECT_FALSE(desk->View().startsWithSystem) << "not asked before the menu opens";
    desk->OptionsMenuOpening();
    EXPECT_TRUE(desk->View().startsWithSystem);
    ASSERT_TRUE(desk->StartWithSystem(false));
    EXPECT_FALSE(session.startsWithSystem);
    EXPECT_FALSE(desk->View().startsWithSystem);

    session.systemStartFails = Error{.text = "Unable to write to /home/anna/.config/autostart/vorlin-desktop.desktop"};
    EXPECT_FALSE(desk->StartWithSystem(true));
    // A refused change leaves the view at the system's real state, not at what was asked for.
    EXPECT_FALSE(desk->View().startsWithSystem) << "the check shows what the system holds";
    EXPECT_EQ(ReadBytes(settingsFile), "") << "not kept in the settings file";
}

}  // namespace
