/*
 * Runs real child processes through runProgramHidden and checks what they received and how their
 * end is reported, with the test program serving as the child. CHILD_DONE is initialised before
 * main, looks at the command line and passes a "--child" start to actAsChild, which ends the
 * process. In the parent, selfPath names the program to start, and the child answers by exit
 * status, standard error or a file in a Win32TempFolder. The current directory belongs to the
 * whole process, so tests that change it put it back.
 */
#include "platform/win32/win32_process.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/win32/win32_temp_folder.h"

namespace quillbrook {
namespace {

// The test program is its own child: started with "--child ACTION ..." it does the action
// and ends before any test runs.
//   --child record FILE ARG...   writes each ARG (UTF-8) on a line of FILE, exit status 0
//   --child exit N               exit status N
//   --child errors N             writes N bytes to standard error, exit status 3
//   --child streams FILE         records whether input reads as ended and output is writable
//   --child sleep                sleeps a minute
std::string utf8(const std::wstring& text) {
    // WideCharToMultiByte fails on a length of 0, and the empty argument in the tests comes
    // through here.
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

// Does not return: each path ends in ExitProcess. The caller must pass at least three words, as
// words[2] is read unchecked. Status 90 means the result file could not be written, 91 an unknown
// action or missing words.
void actAsChild(const std::vector<std::wstring>& words) {
    const std::wstring& action = words[2];
    if (action == L"record" && words.size() >= 4) {
        std::string lines;
        for (std::size_t i = 4; i < words.size(); ++i) lines += utf8(words[i]) + "\n";
        ExitProcess(writeWideFile(words[3], lines) ? 0 : 90);
    }
    if (action == L"exit" && words.size() >= 4) ExitProcess(std::stoul(words[3]));
    if (action == L"errors" && words.size() >= 4) {
        const std::string bytes(std::stoul(words[3]), 'e');
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                  &written, nullptr);
        ExitProcess(3);
    }
    if (action == L"streams" && words.size() >= 4) {
        char byte;
        DWORD count = 1;
        // Input counts as ended when the read fails or succeeds with no bytes, which covers the
        // end of file that NUL gives.
        const bool inputEnded =
            !ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) || count == 0;
        const bool outputTaken =
            WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "out", 3, &count, nullptr) && count == 3;
        ExitProcess(writeWideFile(words[3], std::string(inputEnded ? "ended " : "open ") +
                                                (outputTaken ? "taken" : "refused"))
                        ? 0
                        : 90);
    }
    if (action == L"sleep") {
        Sleep(60000);
        ExitProcess(0);
    }
    ExitProcess(91);
}

// The value is never read; the initialiser runs for its effect before main. Its count test
// guarantees words[1] and words[2], which the child branch needs.
[[maybe_unused]] const bool CHILD_DONE = [] {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words != nullptr && count >= 3 && std::wstring(words[1]) == L"--child") {
        actAsChild(std::vector<std::wstring>(words, words + count));
    }
    if (words != nullptr) LocalFree(words);
    return false;
}();

// This program's own path as the platform takes it (ASCII 8-bit text), and without ".exe".
std::string selfPath(bool withExtension = true) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string text(path, path + length);
    // Drops the last four characters unchecked, so the program has to be named with ".exe".
    if (!withExtension && text.size() > 4) text.resize(text.size() - 4);
    return text;
}

TEST(Win32Process, EveryArgumentArrivesAsItWas) {
    Win32TempFolder folder;
    const std::string record = folder / "args.txt";
    // 8-bit text: 0x82 is é, 0x81 ü; the child sees their Unicode characters.
    const std::vector<std::string> arguments = {
        "-q",
        "plain.asm",
        "with blank.asm",
        "",
        "quote\"inside",
        "\"",
        "trailing\\",
        "trailing blank\\",
        "two\\\\",
        "back\\\"slash",
        "a&b|c<d>e^f%PATH%",
        "& calc.exe",
        "\x82t\x82 \x81"
        "ber.asm",
    };
    // The child's words are the program, these three and then the arguments, which is why it
    // records from words[4] on.
    std::vector<std::string> full = {"--child", "record", record};
    full.insert(full.end(), arguments.begin(), arguments.end());
    const ProgramResult result = runProgramHidden(selfPath(), full);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.stopped);
    std::string expected;
    for (const std::string& argument : arguments) {
        // Each 0x82 or 0x81 becomes the UTF-8 the child writes. The loops end because neither byte
        // occurs in the replacements, C3 A9 and C3 BC.
        std::string line = argument;
        std::string::size_type at;
        while ((at = line.find('\x82')) != std::string::npos) line.replace(at, 1, "\u00E9");
        while ((at = line.find('\x81')) != std::string::npos) line.replace(at, 1, "\u00FC");
        expected += line + "\n";
    }
    EXPECT_EQ(readWideFile(folder.wide(L"args.txt")), expected);
}

TEST(Win32Process, ExitStatusAsTheProgramGaveIt) {
    // Values over 255 show that the status is not cut to a byte: 256 would then read 0 and 70000
    // would read 112.
    for (unsigned status : {0u, 1u, 2u, 255u, 256u, 70000u}) {
        const ProgramResult result =
            runProgramHidden(selfPath(), {"--child", "exit", std::to_string(status)});
        ASSERT_TRUE(result.started);
        EXPECT_EQ(static_cast<unsigned>(result.exitStatus), status);
    }
}

TEST(Win32Process, ExeIsAddedToANameWithoutExtension) {
    const ProgramResult result = runProgramHidden(selfPath(false), {"--child", "exit", "7"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 7);
}

TEST(Win32Process, AMissingProgramIsNotStarted) {
    Win32TempFolder folder;
    EXPECT_FALSE(runProgramHidden(folder / "_asm6\\asm6", {"-q"}).started);
    EXPECT_FALSE(runProgramHidden(folder / "missing.exe", {}).started);
    EXPECT_FALSE(runProgramHidden("", {}).started);
}

TEST(Win32Process, FirstKibibytesOfStandardErrorAreKept) {
    // The child writes all its bytes in one call and then exits with 3. A writer to a full pipe
    // waits for the reader, so the parent has to go on taking bytes beyond those it keeps. One
    // byte over ERROR_OUTPUT_KEPT pins the exact cut.
    for (std::size_t size : {std::size_t{0}, std::size_t{10}, ERROR_OUTPUT_KEPT,
                             ERROR_OUTPUT_KEPT + 1, std::size_t{300000}}) {
        const ProgramResult result =
            runProgramHidden(selfPath(), {"--child", "errors", std::to_string(size)});
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, 3);
        EXPECT_EQ(result.errorOutput, std::string(std::min(size, ERROR_OUTPUT_KEPT), 'e'))
            << size << " bytes written";
    }
}

TEST(Win32Process, InputAndOutputOnNul) {
    Win32TempFolder folder;
    const ProgramResult result =
        runProgramHidden(selfPath(), {"--child", "streams", folder / "streams.txt"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readWideFile(folder.wide(L"streams.txt")), "ended taken");
}

TEST(Win32Process, AnEndRequestStopsTheProgram) {
    const auto start = std::chrono::steady_clock::now();
    int asked = 0;
    const ProgramResult result =
        runProgramHidden(selfPath(), {"--child", "sleep"}, [&] { return ++asked > 10; });
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.stopped);
    // A child left to sleep would end by itself with 0 after a minute, far beyond the limit of 20
    // seconds below.
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_LT(took, std::chrono::seconds(20));
}

TEST(Win32Process, TheCurrentDirectoryIsTheChildsToo) {
    Win32TempFolder folder;
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.widePath().c_str()));
    // The child resolves the relative name, so the file appears in the temporary folder only if
    // the child starts in the parent's current directory.
    const ProgramResult result =
        runProgramHidden(selfPath(), {"--child", "record", "here.txt", "x"});
    // Done before the checks and before the folder goes: Windows does not remove a folder that is
    // a process's current directory.
    SetCurrentDirectoryW(before);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(readWideFile(folder.wide(L"here.txt")), "x\n");
}

TEST(Win32Process, EnteringTheProgramFolder) {
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    Win32TempFolder folder;
    // Starts elsewhere, so that an enterProgramFolder that did nothing would be noticed.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.widePath().c_str()));
    ASSERT_TRUE(enterProgramFolder());
    wchar_t now[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, now);
    SetCurrentDirectoryW(before);
    std::string self = selfPath();
    // Cuts the file name and the backslash before it, so "C:\t\tests.exe" becomes "C:\t".
    self.resize(self.find_last_of('\\'));
    EXPECT_EQ(std::string(now, now + wcslen(now)), self);
}

}  // namespace
}  // namespace quillbrook
