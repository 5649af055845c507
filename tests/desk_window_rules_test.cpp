// What both windows show that the desk works out for them, so that each window only draws it: the
// error box's texts, the port panel's tooltip and the wait until the desk's next wake-up. Nothing
// here touches the system, so the Windows build runs the same cases under Wine.

#include "desk/Desk.h"
#include "desk/ErrorBoxContent.h"
#include "desk/PortChoice.h"
#include "desk/Utf8.h"
#include "desk/PortFailureText.h"
#include "platform/DetailedError.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;

// --- the error box ---------------------------------------------------------------------------------

TEST(ErrorBoxMessage, AddsAFullStopOnlyAfterCharactersThatSortAfterIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Unable to write to /opt/vorlin/vorlin-desktop.ini",
         "Unable to write to /opt/vorlin/vorlin-desktop.ini."},
        {"Nie można otworzyć portu !", "Nie można otworzyć portu !"},
        {"Already ends.", "Already ends."},
        {"Ends with a comma,", "Ends with a comma,"},
        {"Ends with a hyphen-", "Ends with a hyphen-"},
        {"Ends with a slash/", "Ends with a slash/."},
        {"Ends with a digit 7", "Ends with a digit 7."},
        {"Kończy się na ą", "Kończy się na ą."},
        {"Nazwa portu jest za długa", "Nazwa portu jest za długa."},
        {"Unable to write to C:\\x.ini", "Unable to write to C:\\x.ini."},
        {"Why?", "Why?."},
        {"(1)", "(1)"},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorBoxMessage(message), shown) << message;
}

// The message under the program's name, with the full stop rule; the detail below it as it is.
TEST(ErrorBoxContent, ShowsTheErrorsTextAndDetailUnderTheProgramsName)
{
    const ErrorBoxContent withDetail =
        ErrorBoxContentOf({.text = "Nie można zmienić portu podczas połączenia",
                           .detail = "Port COM5 jest otwarty; najpierw naciśnij Rozłącz",
                           .systemCode = 5});
    EXPECT_EQ(withDetail.title, "Vorlin Desktop");
    EXPECT_EQ(withDetail.message, "Nie można zmienić portu podczas połączenia.");
    EXPECT_EQ(withDetail.detail, "Port COM5 jest otwarty; najpierw naciśnij Rozłącz");

    const ErrorBoxContent alone =
        ErrorBoxContentOf({.text = "Unable to write to /tmp/v.ini", .detail = {}, .systemCode = 0});
    EXPECT_EQ(alone.title, "Vorlin Desktop");
    EXPECT_EQ(alone.message, "Unable to write to /tmp/v.ini.");
    EXPECT_EQ(alone.detail, "");
}

// What escaped an event handler: the same words as an Error answered.
TEST(CaughtError, SaysWhatWasThrownAndAnythingElseAsUnknown)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string text;
        std::string detail;
    };
    const Case cases[] = {
        {"WithReason", [] { throw DetailedError("Unable to write to /tmp/v.ini", "Permission denied"); },
         "Unable to write to /tmp/v.ini", "Permission denied"},
        {"EmptyReason", [] { throw DetailedError("Unable to write to /tmp/v.ini", ""); },
         "Unable to write to /tmp/v.ini", ""},
        {"PlainError", [] { throw std::runtime_error("Unable to create the main window"); },
         "Unable to create the main window", ""},
        {"NotAnException", [] { throw 42; }, "Unknown error", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            FAIL() << "nothing thrown";
        } catch (...) {
            const Error error = CaughtError(std::current_exception());
            EXPECT_EQ(error.text, c.text);
            EXPECT_EQ(error.detail, c.detail);
            EXPECT_EQ(ErrorBoxContentOf(error).message, ErrorBoxMessage(c.text));
        }
    }
}

// --- the port panel's tooltip ----------------------------------------------------------------------

TEST(PortToolTip, IsTheWholeNameAndUnderItWhyTheSettingsCouldNotBeRead)
{
    DeskView view;
    EXPECT_EQ(view.PortToolTip(), "");
    view.portName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    EXPECT_EQ(view.PortToolTip(), view.portName);
    view.portName = "COM4";
    view.portNote = "Unable to read /opt/v.ini: Is a directory";
    EXPECT_EQ(view.PortToolTip(), "COM4\nUnable to read /opt/v.ini: Is a directory");
}

// --- why a port would not open ---------------------------------------------------------------------

// A name with a character that cannot be seen, or that looks like another one usual in port names,
// would read as a name that should have worked: the reason shows such characters by their code.
// Every other name, and every byte that is not UTF-8, is shown as it is.
TEST(DescribePortFailure, ShowsCharactersThatCannotBeSeenOrLookLikeOthersByTheirCode)
{
    const std::pair<std::string, std::string> cases[] = {
        // Ordinary names.
        {"COM5", "COM5"},
        {"\\\\.\\COM5", "\\\\.\\COM5"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {"C:\\Zażółć gęślą jaźń\\czytnik kart", "C:\\Zażółć gęślą jaźń\\czytnik kart"},
        {"/dev/ttyÜSB0 → ÉÇ", "/dev/ttyÜSB0 → ÉÇ"},
        {"/tmp/czytnik-\xbf", "/tmp/czytnik-\xbf"},
        {"/tmp/\xe2\x80", "/tmp/\xe2\x80"},
        // Characters that cannot be seen: zero-width, format and direction marks, spaces other
        // than the ordinary one, controls.
        {"COM5\u200B", "COM5<U+200B>"},
        {"\u200DCOM5", "<U+200D>COM5"},
        {"CO\u00ADM5", "CO<U+00AD>M5"},
        {"COM\u20605", "COM<U+2060>5"},
        {"COM5\uFEFF", "COM5<U+FEFF>"},
        {"\u202ECOM5", "<U+202E>COM5"},
        {"COM5\u00A0", "COM5<U+00A0>"},
        {"COM5\u3000", "COM5<U+3000>"},
        {"COM5\t", "COM5<U+0009>"},
        {"COM5\x7f", "COM5<U+007F>"},
        {"COM5\u0085", "COM5<U+0085>"},
        {"COM5\uFE0F", "COM5<U+FE0F>"},
        {"COM5\U000E0041", "COM5<U+E0041>"},
        // Letters and digits that look like ASCII ones: Cyrillic, Greek, fullwidth, Roman numerals,
        // the Kelvin sign.
        {"\u0421\u041E\u041C5", "<U+0421><U+041E><U+041C>5"},
        {"C\u039FM5", "C<U+039F>M5"},
        {"/dev/ttyU\u0405B0", "/dev/ttyU<U+0405>B0"},
        {"\uFF23\uFF2F\uFF2D\uFF15", "<U+FF23><U+FF2F><U+FF2D><U+FF15>"},
        {"CO\u216F5", "CO<U+216F>5"},
        {"\u212AOM5", "<U+212A>OM5"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(DescribePortFailure(NotASerialDevice(name)), shown + " nie jest portem szeregowym") << name;
        PortOpenFailure missing;
        missing.problem = PortOpenProblem::Missing;
        missing.path = name;
        EXPECT_EQ(DescribePortFailure(missing), "Urządzenie " + shown + " nie istnieje") << name;
    }
}

// --- the wait until the next wake-up ---------------------------------------------------------------

// A port that is there and never says anything: enough for the desk to connect and ask to be woken.
class SilentPort final : public ReaderPort {
public:
    Result<std::size_t> QueuedBytes() override { return std::size_t{0}; }
    Result<SerialPort::Received> Read(std::span<std::uint8_t>) override { return SerialPort::Received{0, 0, false}; }
    SerialPort::Handle WatchHandle() const override { return SerialPort::Handle{}; }
    const std::optional<SerialDeviceIdentity>& Device() const override { return device_; }

private:
    std::optional<SerialDeviceIdentity> device_;
};

class SilentPorts final : public ReaderPorts {
public:
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> Open(const std::string&) override
    {
        return std::unique_ptr<ReaderPort>(std::make_unique<SilentPort>());
    }
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure>
    OpenIfSameDevice(const std::string& portName, const SerialDeviceIdentity&) override
    {
        return Open(portName);
    }
};

// The wait is rounded up to the millisecond, so that the window's timer never wakes the desk before
// it asked; a moment that has passed is no wait at all.
TEST(WakeDelay, IsTheTimeToTheNextWakeUpInWholeMillisecondsRoundedUp)
{
    using Clock = Desk::Clock;
    SilentPorts ports;
    // No settings file: the desk starts on its built-in port, which these ports open.
    Desk desk(
        FilePath((std::filesystem::temp_directory_path() / "no such folder" / "vorlin-desktop.ini").native()),
        ports, [](const std::string&) {});
    const Clock::time_point now = Clock::time_point{} + 1h;
    EXPECT_FALSE(desk.WakeDelay(now)) << "nothing awaited while disconnected";

    desk.ToggleConnection(now);
    ASSERT_TRUE(desk.Connected());
    const std::optional<Clock::time_point> next = desk.NextWake();
    ASSERT_TRUE(next);
    const struct {
        Clock::duration before;
        std::optional<std::chrono::milliseconds> wait;
    } cases[] = {
        {40ms, 40ms}, {40ms - 1ns, 40ms}, {39ms + 1ns, 40ms}, {1ns, 1ms},
        {0ns, 0ms},   {-1ns, 0ms},        {-25ms, 0ms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desk.WakeDelay(*next - c.before), c.wait) << c.before.count() << " ns before";

    desk.ToggleConnection(now + 1s);
    EXPECT_FALSE(desk.WakeDelay(now + 1s)) << "nothing awaited once disconnected";
}

}  // namespace

// --- Konfiguracja's port choice ------------------------------------------------------------------

namespace {

const std::string Cp1250Name = "COM\xB9";  // "COMą" saved by a program writing Windows-1250

TEST(ShownAsUtf8, ShowsEachByteThatIsNotUtf8AsAReplacementCharacter)
{
    const std::pair<std::string, std::string> cases[] = {
        {"COM5", "COM5"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"Połącz", "Połącz"},
        {Cp1250Name, "COM\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                      // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},      // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {"ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},                    // cut short
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                        // outside the BMP
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(ShownAsUtf8(bytes), shown) << bytes;
}

TEST(PortChoice, OffersTheNameAsItsFieldShowsItAndGivesItBackByteForByte)
{
    PortChoice choice([] { return Result<std::vector<ListedPort>>(std::vector<ListedPort>{}); });
    choice.Offer(Cp1250Name);
    EXPECT_EQ(choice.OfferedText(), "COM\xEF\xBF\xBD");
    EXPECT_EQ(choice.Chosen(choice.OfferedText()), Cp1250Name) << "left as offered";
    EXPECT_NE(choice.FieldNote(choice.OfferedText()), "");
    EXPECT_EQ(choice.Chosen("COM7"), "COM7") << "typed";
    EXPECT_EQ(choice.FieldNote("COM7"), "");

    choice.Offer("COM5");
    EXPECT_EQ(choice.OfferedText(), "COM5");
    EXPECT_EQ(choice.Chosen("COM5"), "COM5");
    EXPECT_EQ(choice.FieldNote("COM5"), "") << "nothing to say of a name shown whole";
}

TEST(PortChoice, ListsThePortsAtEachOfferAndKeepsTheLastListWhenListingFails)
{
    std::vector<std::vector<ListedPort>> lists = {{{"COM1", "COM1"}, {"COM3", "COM3"}}, {{"COM4", "COM4"}}};
    int listed = 0;
    bool fails = false;
    PortChoice choice([&]() -> Result<std::vector<ListedPort>> {
        if (fails)
            return Failure(Error{.text = "no list"});
        return lists[static_cast<std::size_t>(listed++)];
    });
    choice.Offer("COM1");
    EXPECT_EQ(choice.Ports(), lists[0]);
    choice.Offer("COM1");
    EXPECT_EQ(choice.Ports(), lists[1]) << "listed again: an adapter may have come";
    fails = true;
    choice.Offer("COM1");
    EXPECT_EQ(choice.Ports(), lists[1]);
}

}  // namespace
