// What the POSIX host says a path names: its kind and size, one spelling per file, absolute
// paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asm_test_support.h"
#include "host_files.h"

namespace {

using asm6_test::TempFolder;

// Files, folders and links are made in a temporary folder, and what the host functions say about
// their paths is checked: first kind and size, then the resolved spelling, then whether a path is
// absolute.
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
    // A path that goes through a regular file as if it were a folder counts as missing, not as an
    // error of another kind.
    EXPECT_EQ(asm6::statPath(file + "/inside").kind, asm6::PathKind::Missing);
    EXPECT_EQ(asm6::statPath("/dev/null").kind, asm6::PathKind::Other);
}

TEST(AssemblerHostFiles, OneSpellingPerFile) {
    TempFolder t;
    t.write("sub/a.asm", "nop");
    std::string direct = asm6::resolvedPath((t.path() / "sub/a.asm").string());
    // Dot segments and a symlinked folder must both resolve to the same string as the direct path.
    EXPECT_EQ(asm6::resolvedPath((t.path() / "sub/../sub/./a.asm").string()), direct);
    std::filesystem::create_directory_symlink(t.path() / "sub", t.path() / "link");
    EXPECT_EQ(asm6::resolvedPath((t.path() / "link/a.asm").string()), direct);
    EXPECT_TRUE(asm6::isAbsolutePath(direct)) << direct;
    std::string missing = (t.path() / "none.asm").string();
    // A path that names nothing comes back unchanged.
    EXPECT_EQ(asm6::resolvedPath(missing), missing);
}

TEST(AssemblerHostFiles, AbsolutePaths) {
    EXPECT_TRUE(asm6::isAbsolutePath("/a.asm"));
    EXPECT_FALSE(asm6::isAbsolutePath("a.asm"));
    EXPECT_FALSE(asm6::isAbsolutePath("./a.asm"));
    EXPECT_FALSE(asm6::isAbsolutePath(""));
}

}  // namespace
