/*
 * Checks the text-mode message box in its two halves, drawing and keys. The drawing tests put a
 * box into a cell array and compare its screen dump or single cells, whose rows and columns count
 * from 1. The key tests feed one key into a MessageBoxState and look at the answer and, for the
 * Yes/No box, at the selection left behind. Answers read from a pipe follow rules of their own, as
 * no selection is passed in.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen_dump.h"

namespace quillbrook {
namespace {

// The dump of a screen whose rows 9 to 16 hold box, 25 columns in.
std::string boxAtRowNine(const std::vector<std::string>& box) {
    // Eight line ends make rows 1 to 8 empty; the blank rows below the box add nothing to the
    // dump.
    std::string dump(8, '\n');
    for (const std::string& line : box) dump += std::string(25, ' ') + line + "\n";
    return dump;
}

TEST(MessageBox, YesNoBoxInTheMiddle) {
    ScreenCells cells{};
    drawMessageBox(cells, "Unhandled Error #63",
                   "Line: 12 (in main module)\nBad record number\nContinue?",
                   {DialogKind::YesNo, 0});
    // The widest line has 25 characters; a blank and a frame cell on each side make 29 columns.
    // That leaves 51 of 80, so the box starts after 25, and its 8 rows leave 17 of 25, so it
    // starts after 8.
    EXPECT_EQ(formatScreenDump(cells), boxAtRowNine({
                                           "╔═══ Unhandled Error #63 ═══╗",
                                           "║                           ║",
                                           "║ Line: 12 (in main module) ║",
                                           "║ Bad record number         ║",
                                           "║ Continue?                 ║",
                                           "║                           ║",
                                           "║     [ Yes ]     No        ║",
                                           "╚═══════════════════════════╝",
                                       }));
    // The selected button is also reversed; the rest keeps the text colour.
    EXPECT_EQ(cellAt(cells, 15, 32).colour, 0x70);
    // Columns 32 and 38 hold the brackets of the selected button; column 42 is the first cell of
    // the other one, blank where its bracket would stand.
    EXPECT_EQ(cellAt(cells, 15, 38).colour, 0x70);
    EXPECT_EQ(cellAt(cells, 15, 42).colour, TEXT_COLOUR);
    EXPECT_EQ(cellAt(cells, 11, 30).colour, TEXT_COLOUR);
}

TEST(MessageBox, SelectionAndOkButton) {
    ScreenCells no{};
    drawMessageBox(no, "Q", "Go on?", {DialogKind::YesNo, 1});
    ScreenCells ok{};
    drawMessageBox(ok, "Critical Error #16", "Out of memory", {DialogKind::Ok, 0});
    const std::string dumpNo = formatScreenDump(no);
    const std::string dumpOk = formatScreenDump(ok);
    // The labels keep their places when the selection moves, since the unselected button has
    // blanks instead of brackets.
    EXPECT_NE(dumpNo.find("  Yes     [ No ]"), std::string::npos) << dumpNo;
    EXPECT_NE(dumpOk.find("[ OK ]"), std::string::npos) << dumpOk;
    EXPECT_EQ(dumpOk.find("Yes"), std::string::npos) << dumpOk;
    EXPECT_NE(dumpOk.find(" Critical Error #16 "), std::string::npos) << dumpOk;
}

TEST(MessageBox, CoversOnlyItsOwnCells) {
    ScreenCells cells{};
    // Dots in every cell show where the box has written, even where it writes blanks.
    for (Cell& cell : cells) cell.code = '.';
    drawMessageBox(cells, "Caption", "Text", {DialogKind::YesNo, 0});
    const std::string dump = formatScreenDump(cells);
    EXPECT_EQ(cellAt(cells, 1, 1).code, '.');
    EXPECT_EQ(cellAt(cells, 25, 80).code, '.');
    // Box rows start with dots left of the frame and end with dots right of it.
    EXPECT_NE(dump.find(".\u2554"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\u255D."), std::string::npos) << dump;
}

TEST(MessageBox, LongLinesAreCutAtTheScreenEdge) {
    ScreenCells cells{};
    // The box takes all 80 columns: the frame in 1 and 80 and blanks in 2 and 79 leave 76 for the
    // text, so 24 of the 100 characters are cut.
    drawMessageBox(cells, "C", std::string(100, 'x') + "\nend", {DialogKind::YesNo, 0});
    EXPECT_EQ(cellAt(cells, 12, 1).code, 0xBA);   // frame at the left edge
    EXPECT_EQ(cellAt(cells, 12, 80).code, 0xBA);  // and at the right edge
    EXPECT_EQ(cellAt(cells, 12, 3).code, 'x');
    EXPECT_EQ(cellAt(cells, 12, 78).code, 'x');
    EXPECT_EQ(cellAt(cells, 12, 79).code, ' ');
}

TEST(MessageBox, KeysOfAYesNoBox) {
    struct Row {
        int selected;
        Key key;
        std::optional<DialogAnswer> answer;
        int selectedAfter;
    };
    const auto c = [](char code) { return Key::character(static_cast<std::uint8_t>(code)); };
    // Letters answer whatever is selected and leave the selection alone: Y with No selected is
    // Yes, and the selection stays 1. Enter and Space take the selected button, while Tab, Left
    // and Right only move the selection. Escape answers nothing.
    const std::vector<Row> rows = {
        {0, c('y'), DialogAnswer::Yes, 0},
        {1, c('Y'), DialogAnswer::Yes, 1},
        {0, c('n'), DialogAnswer::No, 0},
        {0, c('N'), DialogAnswer::No, 0},
        {0, c('\r'), DialogAnswer::Yes, 0},
        {1, c('\r'), DialogAnswer::No, 1},
        {1, c(' '), DialogAnswer::No, 1},
        {0, c('\t'), std::nullopt, 1},
        {1, c('\t'), std::nullopt, 0},
        {0, Key::specialKey(SpecialKey::Right), std::nullopt, 1},
        {1, Key::specialKey(SpecialKey::Left), std::nullopt, 0},
        {0, Key::specialKey(SpecialKey::Up), std::nullopt, 0},
        {0, Key::specialKey(SpecialKey::Function), std::nullopt, 0},
        {0, Key::specialKey(), std::nullopt, 0},
        {0, c('x'), std::nullopt, 0},
        {0, c(27), std::nullopt, 0},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        MessageBoxState state{DialogKind::YesNo, rows[i].selected};
        EXPECT_EQ(messageBoxKey(state, rows[i].key), rows[i].answer) << "row " << i;
        EXPECT_EQ(state.selected, rows[i].selectedAfter) << "row " << i;
    }
}

TEST(MessageBox, KeysOfAnOkBox) {
    // Unlike the Yes/No box, this one takes Escape as an answer.
    for (char code : {'\r', ' ', '\x1B', 'o', 'O'}) {
        MessageBoxState state{DialogKind::Ok, 0};
        EXPECT_EQ(messageBoxKey(state, Key::character(static_cast<std::uint8_t>(code))),
                  DialogAnswer::Ok)
            << static_cast<int>(code);
    }
    for (Key key : {Key::character('y'), Key::character('n'), Key::specialKey(SpecialKey::Left)}) {
        MessageBoxState state{DialogKind::Ok, 0};
        EXPECT_EQ(messageBoxKey(state, key), std::nullopt) << static_cast<int>(key.code);
    }
}

TEST(MessageBox, PipedAnswers) {
    // Enter is Yes outright, and Space, which confirms in the drawn box, answers nothing.
    const std::vector<std::pair<Key, std::optional<DialogAnswer>>> rows = {
        {Key::character('y'), DialogAnswer::Yes}, {Key::character('Y'), DialogAnswer::Yes},
        {Key::character(13), DialogAnswer::Yes},  {Key::character('n'), DialogAnswer::No},
        {Key::character('N'), DialogAnswer::No},  {Key::character('x'), std::nullopt},
        {Key::character(' '), std::nullopt},      {Key::character('1'), std::nullopt},
        {Key::specialKey(), std::nullopt},
    };
    for (const auto& [key, answer] : rows) {
        EXPECT_EQ(pipedYesNoAnswer(key), answer) << static_cast<int>(key.code);
    }
}

}  // namespace
}  // namespace quillbrook
