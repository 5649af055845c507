// What the windows show of each code read, from the desk without a window: every read marked for a
// moment and timed, the same code again included; the whole code and the numbers printed on the card
// (worked out from the code's bytes), none of them for the placeholder before the first read.

#include "desk/Desk.h"
#include "desk/ShownCode.h"
#include "link/PrintedCardNumber.h"
#include "support/FakeReaderPorts.h"
#include "support/FakeSession.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = Desk::Clock;
using Code = std::array<std::uint8_t, CardCodeLength>;

struct PrintedCase {
    const char* name;
    Code code;
    const char* decimal;
    const char* facilityCard;
};

void PrintTo(const PrintedCase& c, std::ostream* out) { *out << c.name; }

const PrintedCase PrintedCases[] = {
    {"AsPrinted", {0x04, 0xA1, 0x3C, 0x7F, 0x22}, "2705096482", "060,32546"},
    {"AllZero", {0x00, 0x00, 0x00, 0x00, 0x00}, "0000000000", "000,00000"},
    {"AllFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "4294967295", "255,65535"},
    {"LeadingZerosKept", {0x00, 0x00, 0x00, 0x00, 0x07}, "0000000007", "000,00007"},
    {"FirstByteNotPrinted", {0xFF, 0x00, 0x05, 0x00, 0x2A}, "0000327722", "005,00042"},
    {"SecondByteOnlyInTheDecimal", {0x00, 0x80, 0x00, 0x01, 0x00}, "2147483904", "000,00256"},
};

class PrintedNumbers : public ::testing::TestWithParam<PrintedCase> { };

TEST_P(PrintedNumbers, AreTheDecimalAndTheFacilityCardForms)
{
    const PrintedCardNumber number = PrintedNumberOf(GetParam().code);
    EXPECT_EQ(number.decimal, GetParam().decimal);
    EXPECT_EQ(number.facilityCard, GetParam().facilityCard);
}

TEST_P(PrintedNumbers, ComeFromTheCodesTextAsItIsShown)
{
    EXPECT_EQ(ParseCardCode(FormatCardCode(GetParam().code)), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Cards, PrintedNumbers, ::testing::ValuesIn(PrintedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCardCode, TakesOnlyTheTextOfACode)
{
    for (const char* text : {"", "00 00 00 00 00", "04 a1 3C 7F 22 ", "04 A1 3C 7F 22 00 ", "04 A1 3C 7F 2G ",
                             "04-A1-3C-7F-22-", "04 A1 3C 7F 22\n"})
        EXPECT_FALSE(ParseCardCode(text)) << '"' << text << '"';
}

TEST(TimeOfDayText, IsHoursMinutesAndSecondsOfTwoDigits)
{
    const struct {
        int hour, minute, second;
        const char* text;
    } cases[] = {
        {0, 0, 0, "00:00:00"}, {14, 3, 27, "14:03:27"}, {23, 59, 59, "23:59:59"}, {9, 5, 7, "09:05:07"}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeOfDayText(LocalMoment{.hour = c.hour, .minute = c.minute, .second = c.second}), c.text);
    // The clock's own time of day, whatever it is: HH:MM:SS.
    const std::string now = TimeOfDayText(LocalMomentNow());
    const auto digit = [&now](std::size_t at, char highest) { return now[at] >= '0' && now[at] <= highest; };
    EXPECT_TRUE(now.size() == 8 && digit(0, '2') && digit(1, '9') && now[2] == ':' && digit(3, '5') && digit(4, '9')
                && now[5] == ':' && digit(6, '6') && digit(7, '9'))
        << now;
}

TEST(StatusToolTip, AddsTheLastReadToTheReason)
{
    DeskView view;
    EXPECT_EQ(StatusToolTip(view), "");
    view.statusReason = "Urządzenie COM4 nie istnieje";
    EXPECT_EQ(StatusToolTip(view), "Urządzenie COM4 nie istnieje");
    view.lastReadTime = "14:03:27";
    EXPECT_EQ(StatusToolTip(view), "Urządzenie COM4 nie istnieje\nOstatni kod: 14:03:27");
    view.statusReason.clear();
    EXPECT_EQ(StatusToolTip(view), "Ostatni kod: 14:03:27");
}

// A desk connected to a silent reader on COM4, whose clock and time of day are the test's.
class CodeReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        desk = std::make_unique<Desk>(NoSettingsFile(), ports, [](const std::string&) {});
        DeskSession session = FakeSession(sessionState);
        session.localTime = [this] {
            LocalMoment at{};
            (void)std::sscanf(timeOfDay.c_str(), "%d:%d:%d", &at.hour, &at.minute, &at.second);
            return at;
        };
        desk->UseSession(std::move(session));
        ports.Plug("COM4");
        desk->ToggleConnection(now);
        WakeWhenAsked();
        ASSERT_FALSE(desk->NextWake());
    }

    static FilePath NoSettingsFile()
    {
#ifdef _WIN32
        return L"no-such-folder\\vorlin-desktop.ini";
#else
        return "no-such-folder/vorlin-desktop.ini";
#endif
    }

    void WakeWhenAsked()
    {
        const std::optional<Clock::time_point> next = desk->NextWake();
        ASSERT_TRUE(next);
        now = std::max(now, *next);
        desk->Wake(now);
    }

    // A card laid on the reader at `time`: its code arrives, and the desk is woken as it asks until
    // the code shows.
    void Read(const Code& code, const std::string& time)
    {
        timeOfDay = time;
        const int reads = desk->View().codeReads;
        now += 2s;
        ports.Arrive("COM4", std::vector<std::uint8_t>(code.begin(), code.end()));
        desk->PortReadable(desk->View().connection, now);
        for (int wakes = 0; wakes < 5 && desk->View().codeReads == reads; ++wakes)
            WakeWhenAsked();
        ASSERT_EQ(desk->View().codeReads, reads + 1);
    }

    FakeReaderPorts ports;
    FakeSessionState sessionState;
    std::unique_ptr<Desk> desk;
    Clock::time_point now = Clock::time_point{} + 1h;
    std::string timeOfDay = "00:00:00";
};

const Code Card = {0x04, 0xA1, 0x3C, 0x7F, 0x22};

TEST_F(CodeReads, EachReadIsMarkedForAMomentTheSameCodeAgainToo)
{
    const DeskView& view = desk->View();
    EXPECT_EQ(view.codeReads, 0);
    EXPECT_FALSE(view.codeHighlighted);
    EXPECT_EQ(view.lastReadTime, "");

    for (const char* time : {"14:03:27", "14:05:02"}) {
        Read(Card, time);
        EXPECT_EQ(view.cardCode, "04 A1 3C 7F 22 ");
        EXPECT_TRUE(view.codeHighlighted) << time;
        EXPECT_EQ(view.lastReadTime, time);
        EXPECT_EQ(StatusToolTip(view), std::string("Ostatni kod: ") + time);
        // The line is seen to rest behind the code, then the mark's end is the one wake-up left.
        const Clock::time_point shown = now;
        while (desk->NextWake() && *desk->NextWake() < shown + Desk::ReadHighlight)
            WakeWhenAsked();
        ASSERT_EQ(desk->NextWake(), shown + Desk::ReadHighlight);
        WakeWhenAsked();
        EXPECT_FALSE(view.codeHighlighted);
        EXPECT_EQ(view.lastReadTime, time) << "the time stays";
        EXPECT_FALSE(desk->NextWake()) << "nothing wakes once the mark is gone";
    }
    EXPECT_EQ(view.codeReads, 2);
}

TEST_F(CodeReads, RozlaczEndsTheMark)
{
    Read(Card, "14:03:27");
    desk->ToggleConnection(now);
    ASSERT_FALSE(desk->Connected());
    EXPECT_FALSE(desk->View().codeHighlighted);
    EXPECT_FALSE(desk->NextWake()) << "nothing wakes while disconnected";
    EXPECT_EQ(desk->View().lastReadTime, "14:03:27");
}

// The mark's end is a wake-up of its own: it takes in no bytes the port has not been seen to have.
TEST_F(CodeReads, TheMarksEndLooksAtNothingElse)
{
    Read(Card, "14:03:27");
    while (desk->NextWake() && *desk->NextWake() < now + Desk::ReadHighlight)
        WakeWhenAsked();
    ports.Arrive("COM4", {0x06, 0xC1, 0x2D, 0x0E, 0x9F});
    WakeWhenAsked();
    EXPECT_FALSE(desk->View().codeHighlighted);
    EXPECT_FALSE(desk->NextWake());
    desk->PortReadable(desk->View().connection, now);
    EXPECT_TRUE(desk->NextWake()) << "the bytes are taken when the port says it has them";
}

TEST_F(CodeReads, OfferTheWholeCodeAndItsPrintedNumbersOnlyOnceACodeIsRead)
{
    const DeskView& view = desk->View();
    EXPECT_EQ(WholeCode(view), "00 00 00 00 00");
    EXPECT_EQ(CodeToolTip(view), "") << "nothing for the placeholder";
    EXPECT_TRUE(CopyChoices(view).empty());

    Read(Card, "14:03:27");
    EXPECT_EQ(WholeCode(view), "04 A1 3C 7F 22");
    EXPECT_EQ(CodeToolTip(view), "Dziesiętnie: 2705096482\n26 bitów: 060,32546");
    const std::vector<CopyChoice> choices = CopyChoices(view);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].caption, "Kopiuj jako dziesiętny (2705096482)");
    EXPECT_EQ(choices[0].text, "2705096482");
    EXPECT_EQ(choices[1].caption, "Kopiuj jako 26 bitów (060,32546)");
    EXPECT_EQ(choices[1].text, "060,32546");

    // A card whose code is all zeros is read, unlike the placeholder it looks like.
    Read({0, 0, 0, 0, 0}, "14:04:00");
    EXPECT_EQ(WholeCode(view), "00 00 00 00 00");
    EXPECT_EQ(CodeToolTip(view), "Dziesiętnie: 0000000000\n26 bitów: 000,00000");
    ASSERT_EQ(CopyChoices(view).size(), 2u);
}

}  // namespace
