// The program's portable parts, built for Windows and run under Wine: the order of port names.
// Card codes and their reception, and the INI text and its encodings, run the Linux build's own
// tables (reception_test, profile_text_test); the Linux tests drive the same code through
// pseudo-terminals; these need no port.

#include "serial/PortNameOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
