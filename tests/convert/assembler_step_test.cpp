#include "convert/assembler_step.h"

#include <gtest/gtest.h>

#include "convert/hex_text.h"
#include "fake_platform.h"
#include "run/failure_messages.h"
#include "run/unhandled_errors.h"

namespace quillbrook {
namespace {

using testing::exitedWith;
using testing::FakePlatform;
using testing::notStarted;

TEST(DeriveOutputPathsTest, DropsExactlyFourCharacters) {
    const std::tuple<std::string, std::string, std::string> rows[] = {
        {"game.asm", "game.nes", "game.bas"},
        {"prog.s", "pr.nes", "pr.bas"},
        {"abcd", ".nes", ".bas"},
        {"a.s", ".nes", ".bas"},
        {"", ".nes", ".bas"},
        {"dir/my game.asm", "dir/my game.nes", "dir/my game.bas"},
        {"x.ASM", "x.nes", "x.bas"},
    };
    for (const auto& [source, image, listing] : rows) {
        SCOPED_TRACE(source);
        RunState state;
        state.sourcePath = source;
        deriveOutputPaths(state);
        EXPECT_EQ(state.imagePath, image);
        EXPECT_EQ(state.listingPath, listing);
        EXPECT_EQ(state.sourcePath, source);
    }
}

TEST(FileExistsTest, OnlyAnExistingEntryThatIsNoFolder) {
    FakePlatform platform;
    platform.files["a.asm"] = {"x"};
    platform.files["folder"] = {"", true};
    EXPECT_TRUE(fileExists(platform, "a.asm"));
    EXPECT_FALSE(fileExists(platform, "folder"));
    EXPECT_FALSE(fileExists(platform, "missing.asm"));
    EXPECT_FALSE(fileExists(platform, ""));
}

TEST(RunAssemblerTest, SucceedsOnlyWhenStartedAndStatusZero) {
    const std::tuple<ProgramResult, bool> rows[] = {
        {exitedWith(0), true}, {exitedWith(1), false}, {exitedWith(2), false}, {notStarted(), false}};
    for (const auto& [result, ok] : rows) {
        FakePlatform platform;
        platform.programResult = result;
        RunState state;
        state.sourcePath = "a b.asm";
        state.imagePath = "a b.nes";
        EXPECT_EQ(runAssembler(platform, state).succeeded, ok);
        ASSERT_EQ(platform.started.size(), 1u);
        EXPECT_EQ(platform.started[0].program, "_asm6/asm6");
        EXPECT_EQ(platform.started[0].arguments,
                  (std::vector<std::string>{"-q", "a b.asm", "a b.nes"}));
    }
}

TEST(HexTextTest, UpperCaseWithoutLeadingZeros) {
    const std::pair<std::uint64_t, std::string> rows[] = {
        {0, "0"},         {10, "A"},          {15, "F"},       {16, "10"},
        {169, "A9"},      {255, "FF"},        {0x0FFF, "FFF"}, {0x6000, "6000"},
        {0xFFFF, "FFFF"}, {0x10000, "10000"}, {1986, "7C2"}};
    for (const auto& [value, text] : rows) EXPECT_EQ(hexText(value), text) << value;
}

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
    EXPECT_EQ(line(4), "Output file is $7C2 bytes! It must be $7BE bytes or less.");
    EXPECT_EQ(line(5),
              "CALL address $8000 outside of RAM space! Adjust the BASE address to $6000.");
    EXPECT_EQ(line(6), "Invalid compression value selected!");
    EXPECT_EQ(line(7),
              "Attempting to POKE data beyond available RAM boundary! Adjust the RESET vector "
              "address.");
    EXPECT_EQ(line(7).size(), 87u);
    EXPECT_TRUE(failureMessageItems(0, values).empty());
    EXPECT_TRUE(failureMessageItems(8, values).empty());
    EXPECT_TRUE(messageShowsListingLength(4));
    EXPECT_FALSE(messageShowsListingLength(5));
}

TEST(UnhandledErrorTest, CaptionAndThreeLines) {
    EXPECT_EQ(unhandledErrorCaption(63), "Unhandled Error #63");
    EXPECT_EQ(unhandledErrorText(63, 149),
              "Line: 149 (in main module)\nBad record number\nContinue?");
    const std::pair<int, std::string> rows[] = {
        {52, "Bad file name or number"}, {53, "File not found"},     {54, "Bad file mode"},
        {63, "Bad record number"},       {68, "Device unavailable"}, {70, "Permission denied"},
        {75, "Path/File access error"},  {76, "Path not found"}};
    for (const auto& [number, text] : rows) EXPECT_EQ(unhandledErrorDescription(number), text);
}

}  // namespace
}  // namespace quillbrook
