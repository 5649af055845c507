// Bytes that came with a line error, and breaks, as the driver marks them in what it hands over.

#include "serial/LineErrorMarksPosix.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct MarksCase {
    const char* name;
    std::vector<Bytes> reads;     // what successive reads hand over
    Bytes data;                   // all that is left of them
    std::vector<bool> lineError;  // per read
};

const MarksCase Cases[] = {
    {"PlainBytesPass", {{0x04, 0xA1, 0x3C, 0x7F, 0x22}}, {0x04, 0xA1, 0x3C, 0x7F, 0x22}, {false}},
    {"ADoubled0xFFIsOneByte", {{0xFF, 0xFF, 0x00, 0xFF, 0xFF}}, {0xFF, 0x00, 0xFF}, {false}},
    {"AByteWithAFramingErrorIsLeftOut", {{0x04, 0xFF, 0x00, 0xA1, 0x3C}}, {0x04, 0x3C}, {true}},
    {"ABreakIsLeftOut", {{0x04, 0xFF, 0x00, 0x00, 0x3C}}, {0x04, 0x3C}, {true}},
    {"ADoubled0xFFSplitBetweenReads", {{0x01, 0xFF}, {0xFF, 0x02}}, {0x01, 0xFF, 0x02}, {false, false}},
    {"AMarkSplitAfterItsFirstByte", {{0x01, 0xFF}, {0x00, 0x99, 0x02}}, {0x01, 0x02}, {false, true}},
    {"AMarkSplitBeforeItsLastByte", {{0x01, 0xFF, 0x00}, {0x99, 0x02}}, {0x01, 0x02}, {false, true}},
    {"AnErrorOnlyCountsForTheReadItEndsIn", {{0xFF, 0x00, 0x99}, {0x05}}, {0x05}, {true, false}},
};

class LineErrorMarksTest : public ::testing::TestWithParam<MarksCase> { };

TEST_P(LineErrorMarksTest, LeavesTheDataAndTellsOfErrors)
{
    LineErrorMarks marks;
    Bytes data;
    std::vector<bool> lineError;
    for (Bytes read : GetParam().reads) {
        const LineErrorMarks::Unmarked unmarked = marks.Unmark(read);
        data.insert(data.end(), read.begin(), read.begin() + static_cast<std::ptrdiff_t>(unmarked.size));
        lineError.push_back(unmarked.lineError);
    }
    EXPECT_EQ(data, GetParam().data);
    EXPECT_EQ(lineError, GetParam().lineError);
}

INSTANTIATE_TEST_SUITE_P(Reads, LineErrorMarksTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
