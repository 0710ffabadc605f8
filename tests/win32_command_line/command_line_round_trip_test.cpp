// The quoted command line read back by Windows itself: CommandLineToArgvW in this process, and
// the C runtime's wmain of a real child started with CreateProcessW.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/windows_command_line.h"

namespace quillbrook {
namespace {

// Copies unit by unit without converting. wchar_t has 16 bits on Windows, so both string types
// hold the same UTF-16 units.
std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::u16string narrow16(const wchar_t* text) {
    const std::wstring w(text);
    return std::u16string(w.begin(), w.end());
}

// The array from CommandLineToArgvW is a single block that the caller releases with LocalFree, so
// the words are copied out first. A failed call gives an empty list, which matches none of the
// expected ones.
std::vector<std::u16string> splitByWindows(const std::u16string& line) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(wide(line).c_str(), &count);
    std::vector<std::u16string> out;
    if (!words) return out;
    for (int i = 0; i < count; ++i) out.push_back(narrow16(words[i]));
    LocalFree(words);
    return out;
}

// Arguments that are easy to break: an empty one, spaces and tabs, quotes, backslashes at the end
// or before a quote, and characters with a meaning to the command shell. The child test compares
// the whole list, so order counts there.
const std::vector<std::u16string> ROWS = {
    u"game.asm",      u"",
    u"my game.asm",   u"tab\there",
    u"say \"hi\"",    u"\"",
    u"folder\\",      u"my folder\\",
    u"my folder\\\\", u"x\\\"y",
    u"a&b",           u"a | b",
    u"<in>",          u"^caret",
    u"%PATH%",        u"100% & more\\",
    u"caf\u00e9.asm", u"caf\u00e9 & co.asm",
};

TEST(WindowsCommandLineRoundTrip, CommandLineToArgvWReadsEveryArgumentBack) {
    for (const std::u16string& argument : ROWS) {
        const std::vector<std::u16string> words = {u"C:\\some folder\\asm6.exe", u"-q", argument,
                                                   u"after"};
        EXPECT_EQ(splitByWindows(windowsCommandLine(words)), words);
    }
    // Builds every string of up to three of these eight characters: 1 + 8 + 64 + 512 = 585. The
    // list grows while it is walked, shortest strings first, so the loop can stop at the first one
    // of length 3.
    const std::u16string alphabet = u"a \t\"\\&%\u00e9";
    std::vector<std::u16string> arguments = {u""};
    for (std::size_t first = 0; first < arguments.size() && arguments[first].size() < 3; ++first) {
        for (char16_t c : alphabet) arguments.push_back(arguments[first] + c);
    }
    for (const std::u16string& argument : arguments) {
        // The word after the argument shows whether a quote or backslash in it has spilled over
        // into its neighbour.
        const std::vector<std::u16string> words = {u"asm6.exe", argument, u"b\\"};
        ASSERT_EQ(splitByWindows(windowsCommandLine(words)), words);
    }
}

TEST(WindowsCommandLineRoundTrip, ChildProgramReceivesEveryArgument) {
    const std::filesystem::path child = std::filesystem::absolute(QB_COMMAND_LINE_ECHO);
    // The process id keeps test processes running at the same time from sharing a result file.
    const std::filesystem::path result =
        std::filesystem::temp_directory_path() /
        ("quillbrook-echo-" + std::to_string(GetCurrentProcessId()) + ".bin");
    // The child takes the second word as its output file and echoes only what follows, so the ROWS
    // alone come back.
    std::vector<std::u16string> words = {narrow16(child.c_str()), narrow16(result.c_str())};
    words.insert(words.end(), ROWS.begin(), ROWS.end());

    // CreateProcessW may write to the command line it is given, so it needs a buffer of its own
    // that can be changed.
    std::wstring line = wide(windowsCommandLine(words));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(child.c_str(), line.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        << GetLastError();
    WaitForSingleObject(process.hProcess, INFINITE);
    // The child's own codes are 0, 2, 3 and 4, so a 99 left here means the exit code was not read.
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(status, 0u);

    std::ifstream in(result, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Windows refuses to delete the file while this stream holds it open.
    in.close();
    std::filesystem::remove(result);
    std::vector<std::u16string> received;
    std::u16string current;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Units are stored low byte first: E9 00 becomes 0x00E9. A zero unit ends an argument, so
        // the empty one is a lone zero and still adds an entry.
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0) {
            received.push_back(current);
            current.clear();
        } else {
            current += unit;
        }
    }
    EXPECT_EQ(received, ROWS);
}

}  // namespace
}  // namespace quillbrook
