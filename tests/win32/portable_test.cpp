// The program's portable parts, built for Windows and run under Wine: the INI text and its
// encodings, the order of port names. Card codes and their reception run the Linux build's own
// table (reception_test); the Linux tests drive the same code through pseudo-terminals; these need
// no port.

#include "profile/ProfileEncoding.h"
#include "profile/ProfileText.h"
#include "serial/PortNameOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

struct FindCase {
    const char* name;
    std::string content;
    std::optional<std::string> expected;  // of [CONFIG] COMPORT
};

std::ostream& operator<<(std::ostream& out, const FindCase& c) { return out << c.name; }

class FindValueOnWindows : public ::testing::TestWithParam<FindCase> { };

TEST_P(FindValueOnWindows, ReadsTheValue)
{
    EXPECT_EQ(profile::FindValue(GetParam().content, "CONFIG", "COMPORT"), GetParam().expected);
}

const FindCase FindCases[] = {
    {"Crlf", "[CONFIG]\r\nCOMPORT=COM3\r\n", "COM3"},
    {"LfOnly", "[CONFIG]\nCOMPORT=COM3\n", "COM3"},
    {"Utf8Bom", "\xEF\xBB\xBF[CONFIG]\r\nCOMPORT=COM3\r\n", "COM3"},
    {"AnyCase", "[config]\r\ncomport=COM3\r\n", "COM3"},
    {"SpacesAroundEquals", "[CONFIG]\r\n  COMPORT  =  COM3  \r\n", "COM3"},
    {"Quoted", "[CONFIG]\r\nCOMPORT=\"COM 3\"\r\n", "COM 3"},
    {"FirstOfTwoSections", "[CONFIG]\r\nCOMPORT=COM3\r\n[CONFIG]\r\nCOMPORT=COM4\r\n", "COM3"},
    {"MissingKey", "[CONFIG]\r\nOTHER=1\r\n", std::nullopt},
    {"MissingSection", "[OTHER]\r\nCOMPORT=COM3\r\n", std::nullopt},
    {"CommentedOut", "[CONFIG]\r\n;COMPORT=COM3\r\n", std::nullopt},
    {"DosEnd", "[CONFIG]\r\nCOMPORT=COM3\r\n\x1A", "COM3"},
};

INSTANTIATE_TEST_SUITE_P(Files, FindValueOnWindows, ::testing::ValuesIn(FindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text a change or an encoding gives, or why it was refused.
std::string TextOf(const Result<std::string>& result)
{
    return result ? *result : "refused: " + result.Error().text;
}

TEST(WithValueOnWindows, ChangesOnlyTheValueAndKeepsTheLineEnds)
{
    EXPECT_EQ(
        TextOf(profile::WithValue("[CONFIG]\r\nCOMPORT=COM3\r\n; note\r\n", "CONFIG", "COMPORT", "COM10")),
        "[CONFIG]\r\nCOMPORT=COM10\r\n; note\r\n");
    // A new file takes Windows' own line ends.
    EXPECT_EQ(TextOf(profile::WithValue("", "CONFIG", "COMPORT", "COM10")), "[CONFIG]\r\nCOMPORT=COM10\r\n");
    EXPECT_EQ(TextOf(profile::WithValue("[A]\nX=1\n", "CONFIG", "COMPORT", "COM10")),
              "[A]\nX=1\n[CONFIG]\nCOMPORT=COM10\n");
    EXPECT_EQ(TextOf(profile::WithValue("[A]\r\nX=1\r\n", "CONFIG", "COMPORT", "COM10")),
              "[A]\r\nX=1\r\n[CONFIG]\r\nCOMPORT=COM10\r\n");
    EXPECT_EQ(TextOf(profile::WithValue("", "CONFIG", "COMPORT", "COM1\r\nX=1")),
              "refused: The text to save contains a line break or a NUL byte.");
}

TEST(EncodingOnWindows, Utf16FilesReadAsUtf8AndSaveBack)
{
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("P\0o\0\x42\x01\x05\x01\x7A\x01", 10);
    const Result<profile::DecodedText> decoded = profile::Decode(utf16);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->encoding, profile::Encoding::Utf16Le);
    EXPECT_EQ(decoded->text, "Poł\xC4\x85\xC5\xBA");
    EXPECT_EQ(TextOf(profile::Encode(decoded->encoding, decoded->text)), utf16);
    const Result<profile::DecodedText> refused = profile::Decode(std::string("a\0b", 3));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().text, "The file contains NUL bytes and is not a text settings file.");
}

TEST(EncodingOnWindows, EightBitTextThatIsNotUtf8IsInTheAnsiCodePage)
{
    // "é" is 0xE9 in the code pages of Western Europe (1252) and Poland (1250) alike.
    const Result<profile::DecodedText> ansi = profile::Decode("Caf\xE9");
    ASSERT_TRUE(ansi);
    EXPECT_EQ(ansi->encoding, profile::Encoding::AnsiCodePage);
    EXPECT_EQ(ansi->text, "Café");
    EXPECT_EQ(TextOf(profile::Encode(ansi->encoding, ansi->text)), "Caf\xE9");
    EXPECT_EQ(TextOf(profile::Encode(ansi->encoding, "Порт")),
              "refused: The text to save has a character that the file's code page cannot hold.");

    // UTF-8 and ASCII stay as they are.
    for (const std::string text : {"COM3", "Café", "\xEF\xBB\xBF[CONFIG]"}) {
        const Result<profile::DecodedText> eightBit = profile::Decode(text);
        ASSERT_TRUE(eightBit) << text;
        EXPECT_EQ(eightBit->encoding, profile::Encoding::EightBit) << text;
        EXPECT_EQ(eightBit->text, text);
    }
}

TEST(PortNameOrder, SortsNumbersAsNumbers)
{
    std::vector<std::string> names = {"COM10", "COM2", "com3", "COM1", "COM2", "CNCA0", "COM100", "COM9"};
    SortNaturally(names);
    EXPECT_EQ(names, (std::vector<std::string>{"CNCA0", "COM1", "COM2", "com3", "COM9", "COM10", "COM100"}));
    EXPECT_TRUE(NaturallyBefore("COM2", "COM10"));
    EXPECT_FALSE(NaturallyBefore("COM10", "COM2"));
    EXPECT_NE(NaturallyBefore("COM01", "COM1"), NaturallyBefore("COM1", "COM01"));
}

}  // namespace
