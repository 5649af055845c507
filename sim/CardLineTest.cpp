/*
 * Runs ParseCardLine over a table of lines, one test per row, and checks which alternative the
 * result holds: a code, no code or an error. A row's expected text picks the branch, so a new case
 * needs only a new row.
 */
#include "CardLine.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* line;
    const char* expected;  // the code as CardText, "" for a line without a code, "!" for an error
};

const Case Cases[] = {
    {"04 A1 3C 7F 22", "04 A1 3C 7F 22"},
    {"04A13C7F22", "04 A1 3C 7F 22"},
    {"04a1 3c7f22", "04 A1 3C 7F 22"},
    {"\t 00 ff 11 13 80 \r", "00 FF 11 13 80"},
    {"", ""},
    {"   ", ""},
    {"# a comment", ""},
    {"  # indented comment", ""},
    {"04 A1 3C 7F", "!"},
    {"04 A1 3C 7F 22 33", "!"},
    {"4 A1 3C 7F 22", "!"},
    {"04 A1 3C 7F 2", "!"},
    {"04 A1 3C 7F 2G", "!"},
    {"0x04 A1 3C 7F", "!"},
    {"04,A1,3C,7F,22", "!"},
};

class ParseCardLineTest : public testing::TestWithParam<Case> {};

TEST_P(ParseCardLineTest, ReadsCodeOrRejectsLine)
{
    const Case& c = GetParam();
    const ParsedLine parsed = ParseCardLine(c.line);
    // Wrapped in a string_view so that the characters are compared, not two pointers.
    if (std::string_view(c.expected) == "!") {
        const auto* error = std::get_if<LineError>(&parsed);
        ASSERT_NE(error, nullptr) << c.line;
        EXPECT_FALSE(error->message.empty());
        EXPECT_EQ(error->message.find('\n'), std::string::npos);
    } else if (std::string_view(c.expected).empty()) {
        EXPECT_TRUE(std::holds_alternative<NoCode>(parsed)) << c.line;
    } else {
        const auto* code = std::get_if<CardBytes>(&parsed);
        // ASSERT leaves the test here, so the dereference below never meets a null pointer.
        ASSERT_NE(code, nullptr) << c.line;
        EXPECT_EQ(CardText(*code), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseCardLineTest, testing::ValuesIn(Cases));

}  // namespace
