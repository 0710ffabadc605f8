/*
 * Checks how a run names its outputs, guards the source against being overwritten, and starts the
 * assembler and judges the result. The functions share a RunState: deriveOutputPaths fills in the
 * image and listing paths from the source path, and outputOverwritesSource needs them filled
 * before it is called. runAssembler takes the source and image paths from the same state.
 * FakePlatform supplies the files and the program's result, and records each start, so the tests
 * can set what the assembler does to the image and then inspect the arguments it was given.
 */
#include "convert/assembler_step.h"

#include <gtest/gtest.h>

#include <map>

#include "fake_platform.h"

namespace quillbrook {
namespace {

using testing::exitedWith;
using testing::FakePlatform;
using testing::notStarted;

// Only the last dot of the last path component starts an extension, so x.y.z gives x.y and the dot
// in work.d/abc is left alone; both slash and backslash end a folder name. A dot that begins the
// name does not count, which keeps .hidden whole, while ..x is cut at its second dot and gives a
// single one. Cutting a fixed four characters would turn abcd into an empty stem.
TEST(DeriveOutputPathsTest, ReplacesTheExtensionOfTheFileName) {
    // source, the stem that ".nes" and ".bas" follow
    const std::pair<std::string, std::string> rows[] = {
        {"game.asm", "game"},
        {"prog.s", "prog"},
        {"abc", "abc"},
        {"abcd", "abcd"},
        {"a.s", "a"},
        {"game", "game"},
        {"work/a.s", "work/a"},
        {"work/abc", "work/abc"},
        {"work.d/abc", "work.d/abc"},
        {"work.d\\abc", "work.d\\abc"},
        {"work\\a.s", "work\\a"},
        {"../game.asm", "../game"},
        {"/abs/path/x.y.z", "/abs/path/x.y"},
        {".hidden", ".hidden"},
        {"dir/.hidden", "dir/.hidden"},
        {"dir/.hidden.asm", "dir/.hidden"},
        {"..x", "."},
        {"game.", "game"},
        {"game.asm ", "game"},
        {"dir/my game.asm", "dir/my game"},
        {"x.ASM", "x"},
        {"game.nes", "game"},
        {"", ""},
    };
    for (const auto& [source, stem] : rows) {
        SCOPED_TRACE(source);
        RunState state;
        state.sourcePath = source;
        deriveOutputPaths(state);
        EXPECT_EQ(state.imagePath, stem + ".nes");
        EXPECT_EQ(state.listingPath, stem + ".bas");
        EXPECT_EQ(state.sourcePath, source);
    }
}

TEST(OutputOverwritesSourceTest, SameFileUnderEitherOutputName) {
    struct Row {
        std::string name;
        std::string source;
        std::map<std::string, std::string> sameFileAs;
        bool overwrites;
    };
    // Equal names are enough for a clash; otherwise the platform's answer in sameFileAs decides.
    // GAME.BAS gives the listing GAME.bas, a different string that is still the source where case
    // is ignored. In the last row the two outputs clash with each other but not with the source,
    // which does not count here.
    const Row rows[] = {
        {"usual source", "game.asm", {}, false},
        {"image named like the source", "game.nes", {}, true},
        {"listing named like the source", "game.bas", {}, true},
        {"hard link as the image", "game.asm", {{"game.nes", "game.asm"}}, true},
        {"link as the listing", "game.asm", {{"game.bas", "game.asm"}}, true},
        {"other case of the name", "GAME.BAS", {{"GAME.bas", "GAME.BAS"}}, true},
        {"image and listing one file, not the source",
         "game.asm",
         {{"game.bas", "game.nes"}},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakePlatform platform;
        platform.files[row.source] = {"; source"};
        // The subscript alone creates an empty entry, so the image exists in every row and its
        // mere presence must not count as a clash. Where the source is itself game.nes, the entry
        // made above is kept.
        platform.files["game.nes"];
        platform.sameFileAs = row.sameFileAs;
        RunState state;
        state.sourcePath = row.source;
        deriveOutputPaths(state);
        EXPECT_EQ(outputOverwritesSource(platform, state), row.overwrites);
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

TEST(RunAssemblerTest, SucceedsOnlyWhenStartedWithStatusZeroAndANewImage) {
    // None and Kept both leave the files alone and differ only in whether an old image was there;
    // New and Changed write the same new bytes.
    enum class Image { None, Kept, New, Changed, SameBytes };
    struct Row {
        std::string name;
        ProgramResult result;
        bool oldImage;  // an image from an earlier run lies there
        Image written;  // what the assembler does to the image
        bool succeeded;
    };
    ProgramResult stopped = exitedWith(143);
    stopped.stopped = true;
    // Success takes a started program, status 0 and an image that differs from what was there
    // before. Status 0 alone is not enough: an old image left in place, or rewritten with
    // identical bytes, counts as a failure.
    const Row rows[] = {
        {"status 0, new image", exitedWith(0), false, Image::New, true},
        {"status 0, old image replaced", exitedWith(0), true, Image::Changed, true},
        {"status 1", exitedWith(1), false, Image::New, false},
        {"status 2", exitedWith(2), true, Image::Changed, false},
        {"killed by a signal", exitedWith(128 + 9), false, Image::New, false},
        {"not started", notStarted(), true, Image::Kept, false},
        {"stopped by an end request", stopped, false, Image::New, false},
        {"status 0, no image at all", exitedWith(0), false, Image::None, false},
        {"status 0, old image left as it was", exitedWith(0), true, Image::Kept, false},
        {"status 0, old image written again unchanged", exitedWith(0), true, Image::SameBytes,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakePlatform platform;
        platform.programResult = row.result;
        if (row.oldImage) platform.files["a b.nes"] = {"old image"};
        platform.programAction = [&row](FakePlatform& p, const testing::StartedProgram&) {
            if (row.written == Image::New || row.written == Image::Changed)
                p.files["a b.nes"].bytes = "new image";
            if (row.written == Image::SameBytes) p.files["a b.nes"].bytes = "old image";
        };
        RunState state;
        state.sourcePath = "a b.asm";
        state.imagePath = "a b.nes";
        EXPECT_EQ(runAssembler(platform, state).succeeded, row.succeeded);
        ASSERT_EQ(platform.started.size(), 1u);
        EXPECT_EQ(platform.started[0].program, "_asm6/asm6");
        // The space in the names needs no quoting, because each path is passed as one separate
        // argument.
        EXPECT_EQ(platform.started[0].arguments,
                  (std::vector<std::string>{"-q", "a b.asm", "a b.nes"}));
    }
}

// Only a path whose very first character is a hyphen is changed, since the assembler would read it
// as an option. A hyphen further in, as in a-b.asm or /tmp/-x.asm, leaves the path as it is.
TEST(RunAssemblerTest, PathsThatLookLikeOptionsGetADotFolderInFront) {
    const std::tuple<std::string, std::string, std::string, std::string> rows[] = {
        {"--help", "--help.nes", "./--help", "./--help.nes"},
        {"-l", "-l.nes", "./-l", "./-l.nes"},
        {"-q.asm", "-q.nes", "./-q.asm", "./-q.nes"},
        {"-", "-.nes", "./-", "./-.nes"},
        {"a-b.asm", "a-b.nes", "a-b.asm", "a-b.nes"},
        {"./-x.asm", "./-x.nes", "./-x.asm", "./-x.nes"},
        {"/tmp/-x.asm", "/tmp/-x.nes", "/tmp/-x.asm", "/tmp/-x.nes"},
    };
    for (const auto& [source, image, sourceArgument, imageArgument] : rows) {
        SCOPED_TRACE(source);
        FakePlatform platform;
        RunState state;
        state.sourcePath = source;
        state.imagePath = image;
        runAssembler(platform, state);
        ASSERT_EQ(platform.started.size(), 1u);
        EXPECT_EQ(platform.started[0].arguments,
                  (std::vector<std::string>{"-q", sourceArgument, imageArgument}));
        EXPECT_EQ(state.imagePath, image);  // the run itself opens the image under its own name
    }
}

}  // namespace
}  // namespace quillbrook
