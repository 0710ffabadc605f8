// The bundled assembler as the run starts it on Windows: through runProgramHidden, with names
// that hold blanks, the command interpreter's characters and letters beyond ASCII, and its
// output replaced in one step or not at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/win32_process.h"
#include "platform/win32/win32_temp_folder.h"

namespace quillbrook {
namespace {

// Three bytes at the start of the image.
constexpr char SOURCE[] = "    .db 1, 2, 3\r\n";

// bin\_asm6\asm6.exe as the build lays it out, found from this test program's folder.
std::string assembler() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L'\\') + 1);
    const std::wstring full = folder + L"" QB_ASM6_FROM_TESTS;
    return std::string(full.begin(), full.end());
}

// The names the platform takes are 8-bit text; 0x82 is é.
struct Name {
    std::string codes;
    std::wstring wide;
};

const Name NAMES[] = {
    {"game", L"game"},
    {"with blank & 100%", L"with blank & 100%"},
    {"a^b;c=d!e (x) %PATH%", L"a^b;c=d!e (x) %PATH%"},  // | < > are no name characters
    {"\x82t\x82", L"\u00E9t\u00E9"},
};

TEST(Win32Assembler, EveryNameReachesItsFile) {
    for (const Name& name : NAMES) {
        SCOPED_TRACE(std::string(name.wide.begin(), name.wide.end()));
        Win32TempFolder folder;
        ASSERT_TRUE(writeWideFile(folder.wide(name.wide + L".asm"), SOURCE));
        const ProgramResult result = runProgramHidden(
            assembler(), {"-q", folder / (name.codes + ".asm"), folder / (name.codes + ".nes")});
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_EQ(readWideFile(folder.wide(name.wide + L".nes")), "\x01\x02\x03");
    }
}

TEST(Win32Assembler, AnExistingOutputIsReplaced) {
    Win32TempFolder folder;
    ASSERT_TRUE(writeWideFile(folder.wide(L"\u00E9.asm"), SOURCE));
    ASSERT_TRUE(writeWideFile(folder.wide(L"\u00E9.nes"), "old image, longer than the new"));
    const ProgramResult result =
        runProgramHidden(assembler(), {"-q", folder / "\x82.asm", folder / "\x82.nes"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_EQ(readWideFile(folder.wide(L"\u00E9.nes")), "\x01\x02\x03");
}

// When the output cannot be replaced, the old one is left whole and no temporary file stays.
TEST(Win32Assembler, AnOutputThatCannotBeReplacedIsKept) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held open by another program" : "read-only");
        Win32TempFolder folder;
        ASSERT_TRUE(writeWideFile(folder.wide(L"game.asm"), SOURCE));
        const std::wstring output = folder.wide(L"game.nes");
        ASSERT_TRUE(writeWideFile(output, "old"));
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (held) {
            holder = CreateFileW(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        } else {
            ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const ProgramResult result =
            runProgramHidden(assembler(), {"-q", folder / "game.asm", folder / "game.nes"});
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.errorOutput.find("cannot write the output"), std::string::npos)
            << result.errorOutput;
        SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(readWideFile(output), "old");

        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(folder.wide(L"*.tmp").c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a temporary file was left behind";
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
}

}  // namespace
}  // namespace quillbrook
