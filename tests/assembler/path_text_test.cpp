// Paths as text (the folder of a file, joining, the normal form, a new extension), and what the
// host says a path names: the pieces that replace a file system library in the assembler.
#include "path_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asm_test_support.h"
#include "host_files.h"

namespace {

using asm6_test::TempFolder;

struct TextRow {
    const char* input;
    const char* expected;
};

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

TEST(AssemblerHostFiles, WhatAPathNames) {
    TempFolder t;
    std::string file = t.write("a.asm", "12345").string();
    std::string folder = t.path().string();
    asm6::PathStatus s = asm6::statPath(file);
    EXPECT_EQ(s.kind, asm6::PathKind::Regular);
    EXPECT_EQ(s.size, 5u);
    EXPECT_EQ(asm6::statPath(t.write("empty.asm", "").string()).size, 0u);
    EXPECT_EQ(asm6::statPath(folder).kind, asm6::PathKind::Folder);
    EXPECT_EQ(asm6::statPath(folder + "/none.asm").kind, asm6::PathKind::Missing);
    EXPECT_EQ(asm6::statPath(file + "/inside").kind, asm6::PathKind::Missing);
    EXPECT_EQ(asm6::statPath("/dev/null").kind, asm6::PathKind::Other);
}

TEST(AssemblerHostFiles, OneSpellingPerFile) {
    TempFolder t;
    t.write("sub/a.asm", "nop");
    std::string direct = asm6::resolvedPath((t.path() / "sub/a.asm").string());
    EXPECT_EQ(asm6::resolvedPath((t.path() / "sub/../sub/./a.asm").string()), direct);
    std::filesystem::create_directory_symlink(t.path() / "sub", t.path() / "link");
    EXPECT_EQ(asm6::resolvedPath((t.path() / "link/a.asm").string()), direct);
    EXPECT_TRUE(asm6::isAbsolutePath(direct)) << direct;
    std::string missing = (t.path() / "none.asm").string();
    EXPECT_EQ(asm6::resolvedPath(missing), missing);
}

TEST(AssemblerHostFiles, AbsolutePaths) {
    EXPECT_TRUE(asm6::isAbsolutePath("/a.asm"));
    EXPECT_FALSE(asm6::isAbsolutePath("a.asm"));
    EXPECT_FALSE(asm6::isAbsolutePath("./a.asm"));
    EXPECT_FALSE(asm6::isAbsolutePath(""));
}

}  // namespace
