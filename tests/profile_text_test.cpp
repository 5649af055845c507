// The text of INI files and its encodings, without a file: the rules of reading and saving that
// both builds share, run by the Linux build and, under Wine, by the Windows one.

#include "profile/ProfileEncoding.h"
#include "profile/ProfileText.h"
#include "support/IniChange.h"
#include "support/ResultChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>

using namespace std::string_literals;

namespace {

// Checks how INI text is searched, changed and converted between encodings, on strings alone. The
// FindValue cases look up one key; the WithValue cases store one and read it back through
// FindValue, so both functions must agree on where a key lives. A seeded generator then repeats
// that write and read on 600 random texts, with WhatElseChanged watching over the remaining lines.
// The encoding tests decode bytes to text and encode them back. What is expected depends on the
// platform in two places: NewEol and the test of 8-bit text.
const std::string Bom = "\xEF\xBB\xBF";

// A file without a line ending yet gets the system's own: Windows' editors before Windows 10
// show a file of bare LFs as one line.
#ifdef _WIN32
const std::string NewEol = "\r\n";
#else
// Expected only where the content has no line ending at all. Otherwise added lines take the first
// ending found: "[OTHER]\r\nA=1\nB=2" has both kinds, and its new lines end in CRLF.
const std::string NewEol = "\n";
#endif

std::string Repeat(char c, std::size_t count)
{
    // Round brackets pick the constructor that takes a count and a character; braces would prefer
    // the one that takes a list of characters.
    return std::string(count, c);
}

// ---------------------------------------------------------------------------------------------
// Reading

struct FindCase {
    // Also becomes part of the gtest name, so it must be unique within the table and made of
    // letters, digits and underscores.
    const char* name;
    std::string content;
    std::string section;
    std::string key;
    // Missing and empty are different answers: "COMPORT=" is found and gives "", while a
    // commented-out key gives nullopt.
    std::optional<std::string> expected;
};

// gtest prints the parameter of a failing case with this operator; without it the output would be
// a dump of the struct's bytes. It has to be in the namespace of FindCase to be found.
std::ostream& operator<<(std::ostream& out, const FindCase& c)
{
    return out << c.name;
}

class FindValueTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindValueTest, ReturnsTheStoredValue)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(profile::FindValue(c.content, c.section, c.key), c.expected);
}

// Stands above the table because the table copies it. Objects like these are initialised from top
// to bottom within one file, so Bom and NewEol must also come before the tables that use them.
const std::optional<std::string> Missing = std::nullopt;

// Outer blanks go first, then one matching pair of quotes, so ""COM4"" still keeps its inner pair.
// A section name ends at the first closing bracket and a key at the first equals sign: "[CON]FIG]"
// is section CON, and "COM=PORT=x" is key COM with the value PORT=x. Only the first section of a
// name is searched, and its first matching key wins. A NUL anywhere makes the whole text yield
// nothing, even for a key before it. Rows with a NUL need the s suffix, as a plain literal would
// end there.
const FindCase FindCases[] = {
    {"Plain", "[CONFIG]\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"SectionAndKeyIgnoreCase", "[config]\ncomPort=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"RequestIgnoresCase", "[CONFIG]\nCOMPORT=COM4\n", "Config", "comport", "COM4"},
    {"OnlyAsciiFolds", "[CONF\xC3\x84]\nCOMPORT=COM4\n", "conf\xC3\xA4", "COMPORT", Missing},
    {"BlanksInsideBrackets", "[ \tCONFIG \t]\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"BlanksBeforeHeader", " \t[CONFIG]\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"BlanksAroundKeyAndValue", "[CONFIG]\n \t COMPORT \t= \t COM4 \t \n", "CONFIG", "COMPORT",
     "COM4"},
    {"InnerBlanksKept", "[CONFIG]\nCOMPORT=COM 4\n", "CONFIG", "COMPORT", "COM 4"},
    {"QuotedInnerBlanksKept", "[CONFIG]\r\nCOMPORT=\"COM 3\"\r\n", "CONFIG", "COMPORT", "COM 3"},
    {"NameInnerBlanksCount", "[CON FIG]\nCOM PORT=COM4\n", "CON FIG", "COM PORT", "COM4"},
    {"DoubleQuotesStripped", "[CONFIG]\nCOMPORT=\"COM4\"\n", "CONFIG", "COMPORT", "COM4"},
    {"SingleQuotesStripped", "[CONFIG]\nCOMPORT='COM4'\n", "CONFIG", "COMPORT", "COM4"},
    {"BlanksInsideQuotesKept", "[CONFIG]\nCOMPORT = \" COM4 \" \n", "CONFIG", "COMPORT", " COM4 "},
    {"OnlyOuterQuotePair", "[CONFIG]\nCOMPORT=\"\"COM4\"\"\n", "CONFIG", "COMPORT", "\"COM4\""},
    {"UnmatchedQuoteKept", "[CONFIG]\nCOMPORT=\"COM4\n", "CONFIG", "COMPORT", "\"COM4"},
    {"MixedQuotesKept", "[CONFIG]\nCOMPORT=\"COM4'\n", "CONFIG", "COMPORT", "\"COM4'"},
    {"LoneQuoteKept", "[CONFIG]\nCOMPORT=\"\n", "CONFIG", "COMPORT", "\""},
    {"EmptyQuotes", "[CONFIG]\nCOMPORT=''\n", "CONFIG", "COMPORT", ""},
    {"CommentLineSkipped", "[CONFIG]\n;COMPORT=COM1\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"IndentedCommentSkipped", "[CONFIG]\n \t;COMPORT=COM1\nCOMPORT=COM4\n", "CONFIG", "COMPORT",
     "COM4"},
    {"CommentedHeaderIsNoSection", ";[CONFIG]\nCOMPORT=COM1\n", "CONFIG", "COMPORT", Missing},
    {"NoCommentAtLineEnd", "[CONFIG]\nCOMPORT=COM1 ; x\n", "CONFIG", "COMPORT", "COM1 ; x"},
    {"SemicolonValue", "[CONFIG]\nCOMPORT=;x\n", "CONFIG", "COMPORT", ";x"},
    {"HeaderWithoutBracket", "[CONFIG\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"TextAfterBracket", "[CONFIG] ; note\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"NameEndsAtFirstBracket", "[CON]FIG]\nCOMPORT=COM4\n", "CON", "COMPORT", "COM4"},
    {"NameDoesNotRunPastBracket", "[CON]FIG]\nCOMPORT=COM4\n", "CON]FIG", "COMPORT", Missing},
    {"LineWithoutEqualsIsNoKey", "[CONFIG]\nCOMPORT\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"ValueKeepsLaterEquals", "[CONFIG]\nCOMPORT=a=b\n", "CONFIG", "COMPORT", "a=b"},
    {"KeyEndsAtFirstEquals", "[CONFIG]\nCOM=PORT=x\n", "CONFIG", "COM", "PORT=x"},
    {"KeyWithEqualsNotFound", "[CONFIG]\nCOM=PORT=x\n", "CONFIG", "COMPORT", Missing},
    {"FirstKeyWins", "[CONFIG]\nCOMPORT=COM1\nCOMPORT=COM2\n", "CONFIG", "COMPORT", "COM1"},
    {"FirstKeyWinsAcrossCase", "[CONFIG]\ncomport=COM1\nCOMPORT=COM2\n", "CONFIG", "COMPORT",
     "COM1"},
    {"FirstSectionOnly", "[CONFIG]\nA=1\n[OTHER]\n[config]\nCOMPORT=COM4\n", "CONFIG", "COMPORT",
     Missing},
    {"FirstSectionWins", "[CONFIG]\nCOMPORT=COM1\n[CONFIG]\nCOMPORT=COM2\n", "CONFIG", "COMPORT",
     "COM1"},
    {"KeyInOtherSection", "[OTHER]\nCOMPORT=COM1\n[CONFIG]\nBAUD=9600\n", "CONFIG", "COMPORT",
     Missing},
    {"NextSectionEndsSearch", "[CONFIG]\nBAUD=1\n[OTHER]\nCOMPORT=COM1\n", "CONFIG", "COMPORT",
     Missing},
    {"LinesBeforeAnySection", "COMPORT=COM1\n[CONFIG]\n", "CONFIG", "COMPORT", Missing},
    {"LinesBeforeAnySectionEmptyName", "COMPORT=COM1\n", "", "COMPORT", Missing},
    {"MissingSection", "[OTHER]\nCOMPORT=COM1\n", "CONFIG", "COMPORT", Missing},
    {"MissingKey", "[CONFIG]\r\nOTHER=1\r\n", "CONFIG", "COMPORT", Missing},
    {"OnlyKeyCommentedOut", "[CONFIG]\r\n;COMPORT=COM3\r\n", "CONFIG", "COMPORT", Missing},
    {"EmptyFile", "", "CONFIG", "COMPORT", Missing},
    {"EmptyValue", "[CONFIG]\nCOMPORT=\n", "CONFIG", "COMPORT", ""},
    {"BlankValue", "[CONFIG]\nCOMPORT= \t \n", "CONFIG", "COMPORT", ""},
    {"NoFinalLineEnding", "[CONFIG]\nCOMPORT=COM4", "CONFIG", "COMPORT", "COM4"},
    {"Crlf", "[CONFIG]\r\nCOMPORT=COM4\r\nB=2\r\n", "CONFIG", "COMPORT", "COM4"},
    {"LoneCr", "[CONFIG]\rCOMPORT=COM4\rB=2\r", "CONFIG", "COMPORT", "COM4"},
    {"LoneCrEndsSection", "[CONFIG]\rA=1\r[OTHER]\rCOMPORT=COM1\r", "CONFIG", "COMPORT", Missing},
    {"MixedEndings", "[CONFIG]\rA=1\r\nB=2\nCOMPORT=COM4\r", "CONFIG", "COMPORT", "COM4"},
    {"BomSkipped", Bom + "[CONFIG]\nCOMPORT=COM4\n", "CONFIG", "COMPORT", "COM4"},
    {"BomOnlyAtStart", "\n" + Bom + "[CONFIG]\nCOMPORT=COM4\n", "CONFIG", "COMPORT", Missing},
    {"NulIsJunk", "[CONFIG]\nCOMPORT=COM4\n\0\n"s, "CONFIG", "COMPORT", Missing},
    {"NulInValueIsJunk", "[CONFIG]\nCOMPORT=CO\0M4\n"s, "CONFIG", "COMPORT", Missing},
    {"Utf16IsJunk", "[\0C\0]\0\n\0C\0=\0x\0\n\0"s, "C", "C", Missing},
    {"HighBytesAreText", "[CONFIG]\nCOMPORT=\xFF\xFE\x80\n", "CONFIG", "COMPORT", "\xFF\xFE\x80"},
    {"EmptySectionName", "[]\nA=1\n", "", "A", "1"},
    // DOS-era files end with a Ctrl-Z, which is a blank there and nowhere else.
    {"CtrlZEndingTheFileIsBlank", "[CONFIG]\r\nCOMPORT=COM1\x1A", "CONFIG", "COMPORT", "COM1"},
    {"CtrlZsEndingTheFileAreBlank", "[CONFIG]\r\nCOMPORT=COM1 \x1A\x1A", "CONFIG", "COMPORT", "COM1"},
    {"CtrlZOnALineOfItsOwn", "[CONFIG]\r\nCOMPORT=COM1\r\n\x1A", "CONFIG", "COMPORT", "COM1"},
    {"CtrlZAfterHeaderAtEnd", "[CONFIG]\x1A", "CONFIG", "COMPORT", Missing},
    {"CtrlZBeforeLineEndKept", "[CONFIG]\nCOMPORT=COM1\x1A\n", "CONFIG", "COMPORT", "COM1\x1A"},
    {"CtrlZInsideValueKept", "[CONFIG]\nCOMPORT=CO\x1AM1", "CONFIG", "COMPORT", "CO\x1AM1"},
    {"RequestBlanksIgnored", "[CONFIG]\nCOMPORT=COM4\n", " CONFIG ", "\tCOMPORT ", "COM4"},
};

// Names each case after its row, so a failure reads as
// Profile/FindValueTest.ReturnsTheStoredValue/Crlf and not as an index.
INSTANTIATE_TEST_SUITE_P(Profile, FindValueTest, ::testing::ValuesIn(FindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Values longer than MaxValueLength are cut, never in the middle of a UTF-8 sequence.
TEST(FindValueCut, CutsLongValuesAtCharacterBoundaries)
{
    const std::string euro = "\xE2\x82\xAC";       // 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes
    const std::string eAcute = "\xC3\xA9";         // 2 bytes
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    // The limit is 2047 bytes. 2045 letters and a euro sign make 2048; a plain cut would keep two
    // of the sign's three bytes, so the whole sign goes and 2045 bytes are left. Continuation
    // bytes without a lead byte form no sequence, so there the cut stays at 2047. Quotes do not
    // count: 2049 bytes with their quotes come out as a full 2047.
    const Case cases[] = {
        {"FitsExactly", Repeat('a', 2047), Repeat('a', 2047)},
        {"OneByteOver", Repeat('a', 2048), Repeat('a', 2047)},
        {"FarOver", Repeat('a', 5000), Repeat('a', 2047)},
        {"TwoByteSplit", Repeat('a', 2046) + eAcute, Repeat('a', 2046)},
        {"TwoByteFits", Repeat('a', 2045) + eAcute + "b", Repeat('a', 2045) + eAcute},
        {"ThreeByteSplitAfterOne", Repeat('a', 2046) + euro, Repeat('a', 2046)},
        {"ThreeByteSplitAfterTwo", Repeat('a', 2045) + euro, Repeat('a', 2045)},
        {"ThreeByteFits", Repeat('a', 2044) + euro + "b", Repeat('a', 2044) + euro},
        {"FourByteSplit", Repeat('a', 2044) + emoji, Repeat('a', 2044)},
        {"FourByteFits", Repeat('a', 2043) + emoji + "b", Repeat('a', 2043) + emoji},
        {"StrayContinuationBytes", Repeat('a', 2045) + "\x80\x80\x80", Repeat('a', 2045) + "\x80\x80"},
        {"QuotesStrippedBeforeCut", "\"" + Repeat('a', 2047) + "\"", Repeat('a', 2047)},
    };
    for (const Case& c : cases) {
        // Puts the row's name into a failure message, as the line number is the same for each row
        // of the loop.
        SCOPED_TRACE(c.name);
        const std::string content = "[CONFIG]\nCOMPORT=" + c.value + "\n";
        EXPECT_EQ(profile::FindValue(content, "CONFIG", "COMPORT"), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

struct WithCase {
    const char* name;
    std::string content;
    // Compared byte for byte, line endings included. In InsertCrBeforeLfLine the added line ends
    // in CR, the first ending of that text, and the LF of the next blank line follows directly.
    std::string expected;
    // These defaults come last so that a row may stop after the expected text. A row that changes
    // a later one must spell out those before it, as ReplaceWithEmpty does to reach the value.
    std::string section = "CONFIG";
    std::string key = "COMPORT";
    std::string value = "COM4";
};

std::ostream& operator<<(std::ostream& out, const WithCase& c)
{
    return out << c.name;
}

class WithValueTest : public ::testing::TestWithParam<WithCase> {};

TEST_P(WithValueTest, ChangesOnlyTheValue)
{
    const WithCase& c = GetParam();
    const Result<std::string> changed = profile::WithValue(c.content, c.section, c.key, c.value);
    // Has to come before *changed is read, as there is a text only when the call succeeded.
    ASSERT_TRUE(Succeeded(changed));
    const std::string& result = *changed;
    EXPECT_EQ(result, c.expected);
    // Whatever the file looked like, the saved value must be what a later read finds.
    EXPECT_EQ(profile::FindValue(result, c.section, c.key), c.value);
}

// A replacement keeps the key's spelling and the blanks up to the value, but drops those behind
// it: "  comport \t=  COM1  " becomes "  comport \t=  COM4". A new key goes after the last key
// line of the first matching section, ahead of any comments and blank lines there, or right after
// the header when the section has no keys. A missing section is appended at the end. Ctrl-Z bytes
// that end the file stay last, so "A=1\x1A" gets its line ending and the new line before them.
const WithCase WithCases[] = {
    {"Replace", "[CONFIG]\nCOMPORT=COM1\n", "[CONFIG]\nCOMPORT=COM4\n"},
    {"ReplaceKeepsSpellingAndBlanks", "[ config ]\n  comport \t=  COM1  \n",
     "[ config ]\n  comport \t=  COM4\n"},
    {"ReplaceQuotedValue", "[CONFIG]\nCOMPORT=\"COM1\"\n", "[CONFIG]\nCOMPORT=COM4\n"},
    {"ReplaceEmptyValue", "[CONFIG]\nCOMPORT=\n", "[CONFIG]\nCOMPORT=COM4\n"},
    {"ReplaceBlankValue", "[CONFIG]\nCOMPORT=  \n", "[CONFIG]\nCOMPORT=  COM4\n"},
    {"ReplaceWithEmpty", "[CONFIG]\nCOMPORT=COM1\n", "[CONFIG]\nCOMPORT=\n", "CONFIG", "COMPORT",
     ""},
    {"ReplaceLastLineWithoutEnding", "[CONFIG]\nCOMPORT=COM1", "[CONFIG]\nCOMPORT=COM4"},
    {"ReplaceFirstOfDuplicates", "[CONFIG]\nCOMPORT=1\nCOMPORT=2\n", "[CONFIG]\nCOMPORT=COM4\nCOMPORT=2\n"},
    {"ReplaceKeepsNeighbours", "; head\n[A]\nCOMPORT=x\n[CONFIG]\nB=1\nCOMPORT=COM1\n; tail\n",
     "; head\n[A]\nCOMPORT=x\n[CONFIG]\nB=1\nCOMPORT=COM4\n; tail\n"},
    {"ReplaceKeepsCrlf", "[CONFIG]\r\nCOMPORT=COM1\r\nB=2\r\n", "[CONFIG]\r\nCOMPORT=COM4\r\nB=2\r\n"},
    {"ReplaceKeepsCr", "[CONFIG]\rCOMPORT=COM1\rB=2\r", "[CONFIG]\rCOMPORT=COM4\rB=2\r"},
    {"LowerCaseKeyKeepsSpelling", "[Config]\ncomport=COM1\n", "[Config]\ncomport=COM4\n"},
    {"InsertAfterLastKey", "[CONFIG]\nA=1\n; note\n\n[NEXT]\nB=2\n",
     "[CONFIG]\nA=1\nCOMPORT=COM4\n; note\n\n[NEXT]\nB=2\n"},
    {"InsertPastTextLines", "[CONFIG]\nA=1\ntext\nB=2\n\n", "[CONFIG]\nA=1\ntext\nB=2\nCOMPORT=COM4\n\n"},
    {"InsertIntoSectionWithoutKeys", "[CONFIG]\n; c\n\n[N]\n", "[CONFIG]\nCOMPORT=COM4\n; c\n\n[N]\n"},
    {"InsertIntoFirstOfDuplicateSections", "[CONFIG]\nA=1\n[X]\n[CONFIG]\nCOMPORT=2\n",
     "[CONFIG]\nA=1\nCOMPORT=COM4\n[X]\n[CONFIG]\nCOMPORT=2\n"},
    {"InsertAfterHeaderAtEnd", "[CONFIG]", "[CONFIG]" + NewEol + "COMPORT=COM4" + NewEol},
    {"InsertAfterKeyAtEnd", "[CONFIG]\nA=1", "[CONFIG]\nA=1\nCOMPORT=COM4\n"},
    {"InsertUsesKeyAsGiven", "[config]\n", "[config]\nComPort=COM4\n", "CONFIG", "ComPort"},
    {"InsertCrlf", "[CONFIG]\r\nA=1\r\n\r\n", "[CONFIG]\r\nA=1\r\nCOMPORT=COM4\r\n\r\n"},
    {"InsertCr", "[CONFIG]\rA=1\r", "[CONFIG]\rA=1\rCOMPORT=COM4\r"},
    {"InsertCrBeforeLfLine", "[CONFIG]\rA=1\n\n", "[CONFIG]\rA=1\nCOMPORT=COM4\r\n\n"},
    {"KeysBeforeSectionsUntouched", "COMPORT=COM1\n[CONFIG]\n", "COMPORT=COM1\n[CONFIG]\nCOMPORT=COM4\n"},
    {"AppendSection", "[OTHER]\nA=1\n", "[OTHER]\nA=1\n[CONFIG]\nCOMPORT=COM4\n"},
    {"AppendAfterMissingLineEnding", "[OTHER]\nA=1", "[OTHER]\nA=1\n[CONFIG]\nCOMPORT=COM4\n"},
    {"AppendToEmpty", "", "[CONFIG]" + NewEol + "COMPORT=COM4" + NewEol},
    {"AppendToSingleLine", "; x", "; x" + NewEol + "[CONFIG]" + NewEol + "COMPORT=COM4" + NewEol},
    {"AppendAfterBlankLines", "[OTHER]\n\n\n", "[OTHER]\n\n\n[CONFIG]\nCOMPORT=COM4\n"},
    {"AppendCrlf", "[OTHER]\r\nA=1\r\n", "[OTHER]\r\nA=1\r\n[CONFIG]\r\nCOMPORT=COM4\r\n"},
    {"AppendCr", "[OTHER]\rA=1", "[OTHER]\rA=1\r[CONFIG]\rCOMPORT=COM4\r"},
    {"FirstLineEndingDecides", "[OTHER]\r\nA=1\nB=2", "[OTHER]\r\nA=1\nB=2\r\n[CONFIG]\r\nCOMPORT=COM4\r\n"},
    {"AppendUsesSectionAsGiven", "", "[Config]" + NewEol + "COMPORT=COM4" + NewEol, "Config"},
    {"BomKeptOnReplace", Bom + "[CONFIG]\nCOMPORT=1\n", Bom + "[CONFIG]\nCOMPORT=COM4\n"},
    {"BomKeptOnAppend", Bom + "[A]\r\n", Bom + "[A]\r\n[CONFIG]\r\nCOMPORT=COM4\r\n"},
    {"BomOnly", Bom, Bom + "[CONFIG]" + NewEol + "COMPORT=COM4" + NewEol},
    {"CtrlZStaysLastOnReplace", "[CONFIG]\r\nCOMPORT=COM1\x1A", "[CONFIG]\r\nCOMPORT=COM4\x1A"},
    {"CtrlZStaysLastOnInsert", "[CONFIG]\r\nA=1\r\n\x1A", "[CONFIG]\r\nA=1\r\nCOMPORT=COM4\r\n\x1A"},
    {"CtrlZStaysLastOnInsertAfterLastKey", "[CONFIG]\r\nA=1\x1A",
     "[CONFIG]\r\nA=1\r\nCOMPORT=COM4\r\n\x1A"},
    {"CtrlZStaysLastOnAppend", "[OTHER]\r\nA=1\r\n\x1A",
     "[OTHER]\r\nA=1\r\n[CONFIG]\r\nCOMPORT=COM4\r\n\x1A"},
    {"CtrlZStaysLastOnAppendAfterLastLine", "[OTHER]\r\nA=1\x1A\x1A",
     "[OTHER]\r\nA=1\r\n[CONFIG]\r\nCOMPORT=COM4\r\n\x1A\x1A"},
    {"CtrlZOnly", "\x1A", "[CONFIG]" + NewEol + "COMPORT=COM4" + NewEol + "\x1A"},
    {"CtrlZAfterBom", Bom + "\x1A", Bom + "[CONFIG]" + NewEol + "COMPORT=COM4" + NewEol + "\x1A"},
    {"ValueWrittenAsGiven", "[CONFIG]\nCOMPORT=1\n", "[CONFIG]\nCOMPORT=a ; \"b\"\n", "CONFIG",
     "COMPORT", "a ; \"b\""},
};

INSTANTIATE_TEST_SUITE_P(Profile, WithValueTest, ::testing::ValuesIn(WithCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line break would end the line early and turn the rest into a line of its own: "COM4\nX=1"
// would add a key X. A NUL would make FindValue reject the whole text at the next read. Section,
// key and value are all checked.
TEST(WithValueRejects, TextThatWouldBreakTheLine)
{
    struct Case {
        const char* name;
        std::string section;
        std::string key;
        std::string value;
    };
    // The value with the NUL is written as two literals because "\04" would be read as one octal
    // escape. The suffix applies to the joined literal and keeps the bytes after the NUL.
    const Case cases[] = {
        {"LfInValue", "CONFIG", "COMPORT", "COM4\nX=1"},
        {"CrInValue", "CONFIG", "COMPORT", "COM4\r"},
        {"NulInValue", "CONFIG", "COMPORT", "COM\0"s "4"},
        {"LfInKey", "CONFIG", "COM\nPORT", "COM4"},
        {"CrInSection", "CON\rFIG", "COMPORT", "COM4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The content is an ordinary one that already has the key, so a refusal can only come from
        // the three arguments.
        const Result<std::string> refused =
            profile::WithValue("[CONFIG]\nCOMPORT=1\n", c.section, c.key, c.value);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.Error().text, "The text to save contains a line break or a NUL byte.");
    }
}

// ---------------------------------------------------------------------------------------------
// Randomised round trip over generated files

class IniGenerator {
public:
    // One seed repeats the same files only within one build. The standard fixes the numbers of
    // mt19937, but not how uniform_int_distribution maps them, nor the order in which the operands
    // of a + in LineText draw theirs.
    explicit IniGenerator(std::uint32_t seed) : random_(seed) {}

    // Both bounds are inclusive, hence n - 1. n must be at least 1, as 0 would wrap round to the
    // largest std::size_t.
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    // Below(100) gives 0 to 99, so Chance(15) is true for 0 to 14.
    bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }

    // Taking the array by reference lets the compiler work out N, so a list can grow without a
    // count to update. An entry listed twice is drawn twice as often.
    template <std::size_t N>
    std::string Pick(const char* const (&choices)[N])
    {
        return choices[Below(N)];
    }

    std::string Blanks()
    {
        // Three of the seven entries are empty, so about 43% of the draws add no blank.
        static const char* const choices[] = {"", "", "", " ", "\t", "  ", " \t "};
        return Pick(choices);
    }

    std::string Section()
    {
        // Half of the entries spell one name in different cases, so a file often has that section
        // more than once and a save has to find the first.
        static const char* const choices[] = {"CONFIG", "config", "Config", "OTHER", "Ports", "x"};
        return Pick(choices);
    }

    std::string Key()
    {
        // Again three spellings of one name, which gives duplicate keys; "Key 2" adds a key with a
        // blank inside.
        static const char* const choices[] = {"COMPORT", "comport", "ComPort", "BAUD", "a", "Key 2"};
        return Pick(choices);
    }

    // Only blank-free, quote-free values, so that reading back must give exactly what was written.
    std::string CleanValue()
    {
        static const std::string alphabet = "abcXYZ019/._-:";
        std::string value;
        // 0 to 11 characters, not counting the blanks added below. A length of 0 tests saving an
        // empty value.
        const std::size_t length = Below(12);
        for (std::size_t i = 0; i < length; ++i) {
            value += alphabet[Below(alphabet.size())];
            // A blank only follows a character and never the last one, so it cannot stand at
            // either end. FindValue trims the ends, and the value read back would then differ from
            // the one written.
            if (i + 1 < length && Chance(10)) {
                value += ' ';
            }
        }
        return value;
    }

    std::string AnyValue()
    {
        // These only fill the file before the save, so they may be quoted, padded or look like a
        // comment or a header. The value to save comes from CleanValue.
        static const char* const choices[] = {"COM1", "\"COM2\"", "' x '", "a=b", " ; c ", "", "[z]", "\xC3\xA9"};
        return Pick(choices);
    }

    std::string LineText()
    {
        // Of eight equal chances, three give a key with a value and one each a header, a comment,
        // a blank line, text without an equals sign and a key with nothing after it.
        switch (Below(8)) {
        case 0:
            // Some headers lack the closing bracket or have text after it; HeaderWithoutBracket
            // and TextAfterBracket above show that both still open a section.
            return Blanks() + "[" + Blanks() + Section() + Blanks() + (Chance(85) ? "]" : "") +
                   (Chance(20) ? " ; note" : "");
        case 1:
        case 2:
        case 3:
            return Blanks() + Key() + Blanks() + "=" + Blanks() + AnyValue() + Blanks();
        case 4:
            return Blanks() + ";" + (Chance(50) ? Key() + "=" + AnyValue() : " comment");
        case 5:
            return Blanks();
        case 6:
            return "text without equals";
        default:
            return Blanks() + Key() + "=";
        }
    }

    std::string Ending()
    {
        // LF and CRLF are listed twice, so each makes up 40% of the draws and a lone CR 20%.
        static const char* const choices[] = {"\n", "\r\n", "\r", "\n", "\r\n"};
        return Pick(choices);
    }

    std::string File()
    {
        std::string file = Chance(15) ? Bom : "";
        // 0 to 13 lines. With 0 the file is empty or just a byte order mark, and the save has to
        // append the section.
        const std::size_t count = Below(14);
        // Most files keep one line ending, as real ones do; some mix them.
        const bool mixed = Chance(30);
        const std::string ending = Ending();
        for (std::size_t i = 0; i < count; ++i) {
            file += LineText();
            // In one file out of five the last line gets no ending, so a line added after it needs
            // one put in first.
            if (i + 1 < count || Chance(80)) {
                file += mixed ? Ending() : ending;
            }
        }
        return file;
    }

private:
    // Moves on with each draw, so adding, removing or reordering calls changes all the files
    // generated afterwards.
    std::mt19937 random_;
};

TEST(WithValueRoundTrip, GeneratedFilesKeepEveryOtherLine)
{
    IniGenerator generate(20261215);
    for (int round = 0; round < 600; ++round) {
        // The file and the three names are drawn in separate statements, which fixes their order;
        // as arguments of one call they could be drawn in any order.
        const std::string before = generate.File();
        const std::string section = generate.Section();
        const std::string key = generate.Key();
        const std::string value = generate.CleanValue();
        // Prints the save and the whole file with a failure, so it can be rebuilt as a table row
        // without running the generator.
        SCOPED_TRACE(::testing::Message() << "round " << round << ": [" << section << "] " << key
                                          << "=" << value << "\nfile:\n" << before);
        const Result<std::string> saved = profile::WithValue(before, section, key, value);
        ASSERT_TRUE(Succeeded(saved));
        const std::string& after = *saved;
        EXPECT_EQ(profile::FindValue(after, section, key), value);
        const WrittenValue written{.section = section, .key = key, .value = value};
        // An empty answer means that nothing differs apart from the value described by written.
        EXPECT_EQ(WhatElseChanged(before, after, &written), "");
        // Saving the same value again changes nothing.
        const Result<std::string> again = profile::WithValue(after, section, key, value);
        ASSERT_TRUE(Succeeded(again));
        EXPECT_EQ(*again, after);
        // The EXPECT checks do not end the loop by themselves. Stopping at the first bad round
        // keeps its report from being buried under those of later rounds.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Encodings

// The text an encoding gives, or why it was refused.
std::string TextOf(const Result<std::string>& result)
{
    // The prefix keeps an error from passing for a text, and shows the reason when a text was
    // expected.
    return result ? *result : "refused: " + result.Error().text;
}

TEST(ProfileEncoding, Utf16FilesReadAsUtf8AndSaveBack)
{
    // The byte order mark FF FE is followed by five units of two bytes, low byte first: 42 01 is
    // 0x0142, the letter ł, which UTF-8 writes as C5 82. The lengths are given because the zero
    // bytes would otherwise end the literal early.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("P\0o\0\x42\x01\x05\x01\x7A\x01", 10);
    const Result<profile::DecodedText> decoded = profile::Decode(utf16);
    ASSERT_TRUE(Succeeded(decoded));
    EXPECT_EQ(decoded->encoding, profile::Encoding::Utf16Le);
    // The byte order mark is not part of the decoded text; Encode has to put it back for the next
    // check to hold.
    EXPECT_EQ(decoded->text, "Po\xC5\x82\xC4\x85\xC5\xBA");
    EXPECT_EQ(TextOf(profile::Encode(decoded->encoding, decoded->text)), utf16);
    // Without a byte order mark the zero byte is not taken as half of a UTF-16 unit, and the bytes
    // are refused.
    const Result<profile::DecodedText> refused = profile::Decode(std::string("a\0b", 3));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().text, "The file contains NUL bytes and is not a text settings file.");
}

TEST(ProfileEncoding, EightBitTextThatIsNotUtf8IsInTheAnsiCodePageWhereThereIsOne)
{
    // E9 starts a three-byte sequence in UTF-8. Nothing follows it here, so the text is not valid
    // UTF-8 and Decode needs another reading.
    const Result<profile::DecodedText> decoded = profile::Decode("Caf\xE9");
    ASSERT_TRUE(Succeeded(decoded));
#ifdef _WIN32
    // "é" is 0xE9 in the code pages of Western Europe (1252) and Poland (1250) alike.
    EXPECT_EQ(decoded->encoding, profile::Encoding::AnsiCodePage);
    EXPECT_EQ(decoded->text, "Caf\xC3\xA9");
    // Neither of the two code pages has Cyrillic letters, so Encode must refuse instead of writing
    // substitutes.
    EXPECT_EQ(TextOf(profile::Encode(decoded->encoding, "\xD0\x9F\xD0\xBE\xD1\x80\xD1\x82")),  // "Порт"
              "refused: The text to save has a character that the file's code page cannot hold.");
#else
    // Without an ANSI code page the bytes are used as they are.
    EXPECT_EQ(decoded->encoding, profile::Encoding::EightBit);
    EXPECT_EQ(decoded->text, "Caf\xE9");
#endif
    // Holds on both platforms: whichever encoding was chosen, the file's own bytes must come back.
    EXPECT_EQ(TextOf(profile::Encode(decoded->encoding, decoded->text)), "Caf\xE9");

    // UTF-8 and ASCII stay as they are.
    for (const std::string text : {"COM3", "Caf\xC3\xA9", "\xEF\xBB\xBF[CONFIG]"}) {
        const Result<profile::DecodedText> eightBit = profile::Decode(text);
        ASSERT_TRUE(Succeeded(eightBit)) << text;
        EXPECT_EQ(eightBit->encoding, profile::Encoding::EightBit) << text;
        // Unlike the UTF-16 mark, a UTF-8 byte order mark stays in the text. FindValue skips it
        // and WithValue keeps it, as the Bom rows above show.
        EXPECT_EQ(eightBit->text, text);
    }
}

}  // namespace
