/*
 * Pins the wording of the failure messages, code by code, against one set of sample values.
 * failureMessageItems returns a message as a list of strings, which the test joins so that it
 * compares whole sentences, however they are split. Codes 0 and 99 have no message and give an
 * empty list.
 */
#include "run/failure_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace quillbrook {
namespace {

TEST(FailureMessagesTest, EveryCodeHasItsLine) {
    MessageValues values;
    values.listingLength = 1986;
    values.ramCapacity = 1982;
    values.startAddress = 0x8000;
    values.assemblerPath = "_asm6/asm6";
    auto line = [&](int code) {
        std::string text;
        for (const std::string& item : failureMessageItems(code, values)) text += item;
        return text;
    };
    EXPECT_EQ(line(1), "Input file does not exist!");
    EXPECT_EQ(line(2), "Assembly failed! Check the source file and the assembler at _asm6/asm6.");
    EXPECT_EQ(line(3), "Invalid Family Basic value selected!");
    // Sizes are shown in hexadecimal: 1986 is 7 * 256 + 12 * 16 + 2, so $7C2, and the capacity
    // 1982 becomes $7BE.
    EXPECT_EQ(line(4), "Output file is $7C2 bytes! It must be $7BE bytes or less.");
    EXPECT_EQ(line(5),
              "CALL address $8000 outside of RAM space! Adjust the BASE address to $6000.");
    EXPECT_EQ(line(6), "Invalid compression value selected!");
    EXPECT_EQ(line(7),
              "Attempting to POKE data beyond available RAM boundary! Adjust the RESET vector "
              "address.");
    EXPECT_EQ(line(7).size(), 87u);
    EXPECT_TRUE(failureMessageItems(0, values).empty());
    EXPECT_EQ(line(8), "Input file would be overwritten! Rename it to end in .asm.");
    EXPECT_EQ(line(9), "File created with errors! Check the listing.");
    EXPECT_TRUE(failureMessageItems(99, values).empty());
    EXPECT_TRUE(messageShowsListingLength(4));
    EXPECT_FALSE(messageShowsListingLength(5));
}

}  // namespace
}  // namespace quillbrook
