/*
 * Checks the widening of 8-bit cp437 text to UTF-16, for plain text and for dialog texts of
 * several lines.
 */
#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillbrook {
namespace {

TEST(WideText, CodesThroughTheCp437Table) {
    EXPECT_EQ(wideText(""), L"");
    EXPECT_EQ(wideText("game.asm"), L"game.asm");
    EXPECT_EQ(wideText("\x82t\x82 & 100%.asm"), L"\u00E9t\u00E9 & 100%.asm");
    // The length 5 keeps the leading zero byte, which would otherwise end the string at once; it
    // widens to a blank.
    EXPECT_EQ(wideText(std::string("\x00\x01\x0A\x7F\xFF", 5)), L" \u263A\u25D9\u2302\u00A0");
}

TEST(WideText, DialogLinesKeepTheirLineFeeds) {
    struct Row {
        std::string text;
        std::wstring wide;
    };
    // Code 10 stays a line feed here, where wideText gives the picture U+25D9.
    const std::vector<Row> rows = {
        {"", L""},
        {"Continue?", L"Continue?"},
        {"Line: 141 (in main module)\nPermission denied\nContinue?",
         L"Line: 141 (in main module)\nPermission denied\nContinue?"},
        {"\n", L"\n"},
        {"a\n\nb\n", L"a\n\nb\n"},
        {"\x82\n\x01", L"\u00E9\n\u263A"},
    };
    for (const Row& row : rows) EXPECT_EQ(wideLines(row.text), row.wide) << row.text;
}

}  // namespace
}  // namespace quillbrook
