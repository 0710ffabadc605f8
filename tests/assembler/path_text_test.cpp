// Paths as text (the folder of a file, joining, the normal form, a new extension): the pieces
// that replace a file system library in the assembler.
#include "path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs four text functions over tables: each test walks rows of input and expected text, compares
// the returned string and prints the input on a mismatch. No test creates a file or folder, so a
// row stands for its characters alone.
struct TextRow {
    const char* input;
    const char* expected;
};

// A run of slashes before the name goes as one, so 'dir//game.asm' gives 'dir'. With nothing but
// slashes there, one stays: an empty result means no folder, not the root.
TEST(AssemblerPaths, ParentFolder) {
    for (const TextRow& row : std::vector<TextRow>{
             {"game.asm", ""},
             {"dir/game.asm", "dir"},
             {"dir/sub/game.asm", "dir/sub"},
             {"dir//game.asm", "dir"},
             {"/game.asm", "/"},
             {"//game.asm", "/"},
             {"/dir/game.asm", "/dir"},
             {"dir/", "dir"},
             {"", ""},
         }) {
        EXPECT_EQ(asm6::parentFolder(row.input), row.expected) << row.input;
    }
}

// An empty folder must add no slash, or 'inc.asm' would turn into a name under the root. Any '..'
// is left for normalPath.
TEST(AssemblerPaths, JoinPath) {
    struct Row {
        const char* folder;
        const char* relative;
        const char* expected;
    };
    for (const Row& row : std::vector<Row>{
             {"", "inc.asm", "inc.asm"},
             {"dir", "inc.asm", "dir/inc.asm"},
             {"dir/", "inc.asm", "dir/inc.asm"},
             {"/", "inc.asm", "/inc.asm"},
             {"dir", "/abs/inc.asm", "/abs/inc.asm"},
             {"dir", "../inc.asm", "dir/../inc.asm"},
         }) {
        EXPECT_EQ(asm6::joinPath(row.folder, row.relative), row.expected)
            << row.folder << " + " << row.relative;
    }
}

// In 'a/../../inc.asm' the first '..' cancels 'a' and the second, with nothing left to cancel,
// stays. Straight after the root it is dropped instead.
TEST(AssemblerPaths, NormalPath) {
    for (const TextRow& row : std::vector<TextRow>{
             {"inc.asm", "inc.asm"},
             {"./inc.asm", "inc.asm"},
             {"sub/../inc.asm", "inc.asm"},
             {"a/b/../../c.asm", "c.asm"},
             {"a/./b//c.asm", "a/b/c.asm"},
             {"../inc.asm", "../inc.asm"},
             {"../../inc.asm", "../../inc.asm"},
             {"a/../../inc.asm", "../inc.asm"},
             {"/../inc.asm", "/inc.asm"},
             {"/a/../inc.asm", "/inc.asm"},
             {"a/..", "."},
             {".", "."},
             {"", ""},
         }) {
        EXPECT_EQ(asm6::normalPath(row.input), row.expected) << row.input;
    }
}

// A dot counts only inside the last component and not as its first character, so 'dir.x/game' and
// '.hidden' gain an extension rather than lose text.
TEST(AssemblerPaths, WithExtension) {
    for (const TextRow& row : std::vector<TextRow>{
             {"game.asm", "game.bin"},
             {"dir/game.s", "dir/game.bin"},
             {"noext", "noext.bin"},
             {"a.b.asm", "a.b.bin"},
             {"dir.x/game", "dir.x/game.bin"},
             {".hidden", ".hidden.bin"},
             {"dir/.hidden", "dir/.hidden.bin"},
             {".hidden.asm", ".hidden.bin"},
             {"game.", "game.bin"},
         }) {
        EXPECT_EQ(asm6::withExtension(row.input, ".bin"), row.expected) << row.input;
    }
}

}  // namespace
