/*
 * Checks how a screen of cells becomes text, both as a dump of the whole screen and as scrollback
 * up to a given last row. Each table row lists texts that screenWith places on a default screen,
 * and the formatted result is compared with the expected string. Blanks at the end of a row and
 * blank rows at the end are dropped in both; leading blank rows stay in the dump but not in the
 * scrollback.
 */
#include "platform/screen_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillbrook {
namespace {

struct Text {
    int row;
    int column;
    std::string codes;
};

ScreenCells screenWith(const std::vector<Text>& texts) {
    ScreenCells cells{};
    for (const Text& text : texts) {
        for (std::size_t i = 0; i < text.codes.size(); ++i) {
            // Columns count from 1, so character i of a text at column 5 lands in column 5 + i;
            // nothing wraps here, so a text must end by column 80.
            cellAt(cells, text.row, text.column + static_cast<int>(i)).code =
                static_cast<std::uint8_t>(text.codes[i]);
        }
    }
    return cells;
}

TEST(ScreenDump, Rows) {
    struct Row {
        std::string name;
        std::vector<Text> texts;
        std::string dump;
    };
    // In "last cell", 24 line feeds stand for the blank rows 1 to 24, and 79 blanks lead up to
    // column 80.
    const std::vector<Row> rows = {
        {"blank screen", {}, ""},
        {"first row", {{1, 1, "Hi"}}, "Hi\n"},
        {"indented", {{1, 5, "Hi"}}, "    Hi\n"},
        {"blank rows above kept", {{3, 1, "X"}}, "\n\nX\n"},
        {"blank rows between kept", {{1, 1, "a"}, {3, 1, "b"}}, "a\n\nb\n"},
        {"inner blanks kept", {{1, 1, "a  b  "}}, "a  b\n"},
        {"full row", {{1, 1, std::string(80, 'x')}}, std::string(80, 'x') + "\n"},
        {"last cell", {{25, 80, "z"}}, std::string(24, '\n') + std::string(79, ' ') + "z\n"},
        {"code 0 trimmed like a blank", {{1, 1, std::string("a\0b\0\0", 5)}}, "a b\n"},
        {"glyphs", {{2, 1, "\x01\xC9\xCD\xBB\x7F"}}, "\n\u263A\u2554\u2550\u2557\u2302\n"},
        {"code 255 is no blank", {{1, 1, "a\xFF"}}, "a\u00A0\n"},
        {"press any key",
         {{1, 1, "Source file: game.asm"}, {25, 1, "Press any key to continue"}},
         "Source file: game.asm\n" + std::string(23, '\n') + "Press any key to continue\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(formatScreenDump(screenWith(row.texts)), row.dump) << row.name;
    }
}

TEST(ScreenDump, Scrollback) {
    struct Row {
        std::string name;
        std::vector<Text> texts;
        int lastRow;
        std::string lines;
    };
    // In the pause case, rows 3 and 8 are five line feeds apart: one ends row 3 and four are the
    // blank rows 4 to 7.
    const std::vector<Row> rows = {
        {"nothing", {}, 24, ""},
        {"from the first row with text",
         {{3, 1, "Assembly File (example.asm): game.asm"}, {5, 1, "x"}},
         24,
         "Assembly File (example.asm): game.asm\n\nx\n"},
        {"the pause row left out",
         {{3, 1, "a"}, {8, 1, "File created successfully!"}, {25, 1, "Press any key to continue"}},
         24,
         "a\n\n\n\n\nFile created successfully!\n"},
        {"the last row kept", {{25, 1, "a\x0d"}}, 25, "a\u266a\n"},
        {"every row",
         {{1, 80, "z"}, {25, 1, "y"}},
         25,
         std::string(79, ' ') + "z\n" + std::string(23, '\n') + "y\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatScrollback(screenWith(row.texts), row.lastRow), row.lines);
    }
}

}  // namespace
}  // namespace quillbrook
