/*
 * Drives Console through a FakePlatform that supplies keys at set times and records sleeps, waits,
 * dialogs and the screens it is shown. One group of tests prints text and checks cells, cursor and
 * pending wrap; others script keys for a question, make a screen allocation fail, or run the
 * closing pause. Rows and columns count from 1 on a screen of 25 by 80. Keys must be scripted
 * before the call that reads them, because that call runs until Enter, a key or an end request.
 */
#include "run/console.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace quillbrook {
namespace {

using testing::FakePlatform;
using testing::keysOf;

// The count must not be negative: the cast would turn it into a huge length and the string
// constructor would throw.
std::string repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// Screen rows are compared without trailing blanks.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The platform is declared before the console because members are built in that order and the
// console is constructed with it. Googletest makes a new fixture for each test, so a test starts
// with an untouched screen and clock.
class ConsoleTest : public ::testing::Test {
  protected:
    FakePlatform platform;
    Console console{platform};

    // Reads the console's own cells, while platform.row reads the screen handed to the platform.
    // Trailing blanks are dropped, so this cannot tell printed blanks at the end of a row from
    // cells left empty.
    std::string row(int number) const {
        std::string text;
        for (int c = 1; c <= SCREEN_COLUMNS; ++c)
            text.push_back(cellAt(console.cells(), number, c).code);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // All three values are needed to fix a position: column 80 with a pending wrap means the last
    // cell is already filled, column 80 without one means it is the next to be filled.
    void expectCursor(int row, int column, bool pendingWrap) {
        EXPECT_EQ(console.cursorRow(), row);
        EXPECT_EQ(console.cursorColumn(), column);
        EXPECT_EQ(console.pendingWrap(), pendingWrap);
    }
};

// --- Placing text ---

TEST_F(ConsoleTest, TextThatEndsInColumn80WaitsWithPendingWrap) {
    // The 80 characters fill columns 1 to 80. The cursor stays in 80, since there is no column 81,
    // and the new line waits until something more is printed.
    console.printText(repeat('a', 80), false);
    expectCursor(1, 80, true);
    console.printText("b", false);  // the pending wrap starts a new line first
    EXPECT_EQ(row(2), "b");
    expectCursor(2, 2, false);
}

TEST_F(ConsoleTest, LineEndAfterColumn80GivesOneNewLineOnly) {
    // The line end uses up the pending wrap, so the cursor goes to row 2 and not to row 3.
    console.printText(repeat('a', 80), true);
    expectCursor(2, 1, false);
    console.printText(repeat('a', 80), false);
    console.printBlankLine();  // only clears the pending wrap and ends that line
    expectCursor(3, 1, false);
    console.printBlankLine();
    expectCursor(4, 1, false);
}

TEST_F(ConsoleTest, EmptyTextWithoutLineEndChangesNothing) {
    console.printText(repeat('a', 80), false);
    // Printing nothing must not carry out the waiting wrap either, or a later line end would leave
    // an empty row.
    console.printText("", false);
    expectCursor(1, 80, true);
}

TEST_F(ConsoleTest, LongTextWrapsAtColumn80) {
    console.printText(repeat('x', 81), false);
    EXPECT_EQ(row(1), repeat('x', 80));
    EXPECT_EQ(row(2), "x");
    expectCursor(2, 2, false);
}

TEST_F(ConsoleTest, NewLineOnRow25ScrollsTheWholeScreen) {
    for (int i = 1; i <= 25; ++i) console.printText("line " + std::to_string(i), i < 25);
    expectCursor(25, 8, false);
    console.printBlankLine();
    EXPECT_EQ(row(1), "line 2");
    EXPECT_EQ(row(24), "line 25");
    EXPECT_EQ(row(25), "");
    expectCursor(25, 1, false);
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryCellAndHomesTheCursor) {
    console.printText("something", false);
    console.clearScreen();
    // Whole cells are compared with a default one, which is stricter than row(), where trailing
    // blanks drop out.
    for (const Cell& cell : console.cells()) EXPECT_EQ(cell, Cell{});
    expectCursor(1, 1, false);
}

TEST_F(ConsoleTest, BellWritesNothingAndPauses250ms) {
    // The escape \a ends after its one letter, so the text is a, code 7, b.
    console.printText("a\ab", false);
    EXPECT_EQ(row(1), "ab");
    EXPECT_EQ(platform.sleeps, std::vector<int>{250});
}

TEST_F(ConsoleTest, BellAtAPendingWrapLeavesTheCursorInColumn80) {
    console.printText(repeat('a', 80), false);
    console.printText("\a", false);
    expectCursor(1, 80, true);
    console.printText("b", false);
    EXPECT_EQ(row(2), "b");
    // The b and 79 c's fill row 2 and leave a wrap pending again. The code 7 passes without
    // touching it, so the line end leads to row 3; had it wrapped first, the cursor would stand on
    // row 4.
    console.printText(repeat('c', 79), false);
    console.printText("\a", true);  // only the line end
    expectCursor(3, 1, false);
}

TEST_F(ConsoleTest, BellKeyAfterAPromptThatFillsTheRowAddsNoRow) {
    // The prompt fills row 1 and leaves a wrap pending. Enter turns that wrap into its line end,
    // giving row 2; a bell that carried out the wrap would push the cursor to row 3.
    platform.feedKeys({Key::character(7), Key::character(13)});
    EXPECT_EQ(console.askText(repeat('p', 80)), "");
    expectCursor(2, 1, false);
}

TEST_F(ConsoleTest, ControlCodesShowAsTheirOwnGlyphs) {
    // Code 1B starts no escape sequence and code 7F erases nothing: each of the four codes takes
    // one cell.
    console.printText("\x01\x1b\x7f\xfe", false);
    EXPECT_EQ(row(1), "\x01\x1b\x7f\xfe");
    EXPECT_EQ(cellAt(console.cells(), 1, 1).colour, TEXT_COLOUR);
}

TEST_F(ConsoleTest, PlainLineShowsEveryCodeAsItsGlyphAndActsOnNone) {
    struct Row {
        std::string text;
        std::string rowShown;
        int nextRow;  // the cursor stands in column 1 of this row afterwards
    };
    // The literals are split after \x07 because a hex escape takes in as many hex digits as
    // follow, and b is one of them.
    const Row rows[] = {
        {"a\x07"
         "b",
         "a\x07"
         "b",
         2},  // no pause
        {std::string("\x08\x09\x0a\x0b\x0c\x0d", 6), std::string("\x08\x09\x0a\x0b\x0c\x0d", 6), 2},
        {"\x1b[2J\x1c\x1f\x7f", "\x1b[2J\x1c\x1f\x7f", 2},
        {"", "", 2},
        {repeat('w', 80), repeat('w', 80), 2},  // a full row ends with one line end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rowShown);
        // Every case needs its own console, since the checks expect the text on row 1 and count
        // the sleeps from none.
        FakePlatform fresh;
        Console plain{fresh};
        plain.printPlainLine(row.text);
        std::string shown;
        for (int c = 1; c <= SCREEN_COLUMNS; ++c) shown.push_back(cellAt(plain.cells(), 1, c).code);
        EXPECT_EQ(trimmed(shown), row.rowShown);
        EXPECT_EQ(plain.cursorRow(), row.nextRow);
        EXPECT_EQ(plain.cursorColumn(), 1);
        EXPECT_FALSE(plain.pendingWrap());
        EXPECT_TRUE(fresh.sleeps.empty());
        EXPECT_EQ(fresh.screen, plain.cells());  // shown at once
    }
}

// --- Message lines and the fit rule ---

TEST_F(ConsoleTest, Code7MessageFillsOneRowAndSevenCharactersOfTheNext) {
    const std::string message =
        "Attempting to POKE data beyond available RAM boundary! Adjust the RESET vector address.";
    // The two rows below are cut out of the message at 80, so its length is fixed first: 80
    // characters on row 1 and 7 on row 2.
    ASSERT_EQ(message.size(), 87u);
    console.printMessageLine({message});
    EXPECT_EQ(row(1), message.substr(0, 80));
    EXPECT_EQ(row(2), message.substr(80));
    expectCursor(3, 1, false);
}

TEST_F(ConsoleTest, ItemThatWouldNotFitStartsOnANewRow) {
    console.printText(repeat('-', 70), false);
    // After 70 dashes the first item takes columns 71 to 75 and stays. The second would need 76 to
    // 85, so it moves to row 2 as a whole.
    console.printMessageLine({"12345", "1234567890"});  // the second would end in column 85
    EXPECT_EQ(row(1), repeat('-', 70) + "12345");
    EXPECT_EQ(row(2), "1234567890");
    expectCursor(3, 1, false);
}

TEST_F(ConsoleTest, ItemThatEndsExactlyInColumn80StaysOnItsRow) {
    console.printText(repeat('-', 70), false);
    // The item takes columns 71 to 80, which still fits. The line end then uses the pending wrap,
    // so no empty row follows.
    console.printMessageLine({"1234567890"});
    EXPECT_EQ(row(1), repeat('-', 70) + "1234567890");
    expectCursor(2, 1, false);
}

TEST_F(ConsoleTest, FitRuleDoesNotApplyWithPendingWrapOrInColumn1) {
    console.printText(repeat('-', 80), false);
    // The pending wrap already leads to column 1 of row 2. An item of 85 fits on no row, so it is
    // split into 80 and 5; applying the fit rule as well would leave row 2 empty.
    console.printMessageLine({repeat('y', 85)});
    EXPECT_EQ(row(2), repeat('y', 80));
    EXPECT_EQ(row(3), "yyyyy");
}

TEST_F(ConsoleTest, Code4MessageItemsWrapWordFree) {
    // The items are joined with nothing between them, so the blanks have to be part of the texts.
    // Together they take 57 columns and stay on one row.
    console.printMessageLine(
        {"Output file is $", "7C2", " bytes! It must be $", "7BE", " bytes or less."});
    EXPECT_EQ(row(1), "Output file is $7C2 bytes! It must be $7BE bytes or less.");
}

// --- Answers ---

struct ByteAnswerRow {
    // The keys before Enter; the loop adds Enter itself.
    std::string keys;
    // What stands after the prompt in the end. A refused key leaves no trace here.
    std::string shown;
    int value;
};

TEST_F(ConsoleTest, ByteAnswerTable) {
    // Keys are judged one by one against the answer so far. For 300 the keys 3 and 0 give 30, the
    // next 0 would make 300, which is more than 255, so it is refused and 30 remains. In the same
    // way &h100 stops at &h10, which is 16, and &O400 at &O40, which is 32. A closing quote
    // refuses what follows it.
    const ByteAnswerRow rows[] = {
        {"", "", 0},
        {"0", "0", 0},
        {"1", "1", 1},
        {"01", "0", 0},
        {"300", "30", 30},
        {"256", "25", 25},
        {"255", "255", 255},
        {"-1", "1", 1},
        {"+1", "1", 1},
        {" 1", "1", 1},
        {"1.0", "10", 10},
        {"1,0", "10", 10},
        {"1e2", "12", 12},
        {"&", "&", 0},
        {"&HFF", "&HFF", 255},
        {"&h100", "&h10", 16},
        {"&HfA", "&HfA", 250},
        {"&HG", "&H", 0},
        {"&O400", "&O40", 32},
        {"&o377", "&o377", 255},
        {"&O0000", "&O000", 0},
        {"&O8", "&O", 0},
        {"&B1", "&", 0},
        {"\"1\"", "\"1\"", 1},
        {"\"1\"2", "\"1\"", 1},
        {"\"&H2", "\"&H2", 2},
        {"\x1b"
         "5",
         "5", 5},
        {"5\t", "5", 5},
        {"12\b3", "13", 13},
        {"\b\b7", "7", 7},
    };
    for (const ByteAnswerRow& r : rows) {
        SCOPED_TRACE("keys: " + r.keys);
        FakePlatform fake;
        Console byteConsole(fake);
        fake.feedText(r.keys + "\n");
        std::optional<std::uint8_t> value = byteConsole.askByte("N? ");
        // An assertion that stops the test, because the next line reads the value.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, r.value);
        // The expected text is trimmed too: with no answer the prompt's own last blank would
        // otherwise make the rows differ.
        EXPECT_EQ(fake.row(1), trimmed("N? " + r.shown));
        EXPECT_EQ(byteConsole.cursorRow(), 2);
        EXPECT_EQ(byteConsole.cursorColumn(), 1);
    }
}

struct TextAnswerRow {
    std::string keys;
    std::string shown;
    // Differs from the shown text only where the answer opens with a quote: that quote and its
    // closing partner are left out. A quote further in, as in a"b, is kept.
    std::string value;
};

TEST_F(ConsoleTest, TextAnswerTable) {
    // Tab fills up to the next multiple of 8 within the answer, not on the screen: abc gets 5
    // blanks although the prompt has already used 3 columns. At exactly 8 characters it adds a
    // full 8.
    const TextAnswerRow rows[] = {
        {"prog.asm", "prog.asm", "prog.asm"},
        {"", "", ""},
        {"a,b", "ab", "ab"},
        {"\"a,b\"", "\"a,b\"", "a,b"},
        {"\"a,b\"c", "\"a,b\"", "a,b"},
        {"a\"b", "a\"b", "a\"b"},
        {"\"open", "\"open", "open"},
        {" lead ", " lead ", " lead "},
        {"abc\t", "abc     ", "abc     "},
        {"\tx", "        x", "        x"},
        {"abcdefgh\t", "abcdefgh        ", "abcdefgh        "},
        {"a\x1b", "a\x1b", "a\x1b"},
        {"ab\b", "a", "a"},
        {"\b", "", ""},
        {"x\n", "x", "x"},  // only the first Enter counts
        {"a\x0a\x0b\x0c\x1c\x1d\x1e\x1f"
         "b",
         "ab", "ab"},
        {"a\ab", "ab", "ab"},
    };
    for (const TextAnswerRow& r : rows) {
        SCOPED_TRACE("keys: " + r.keys);
        FakePlatform fake;
        Console textConsole(fake);
        // '\n' inside the keys is Enter; a raw line feed (code 10) is pressed as a key.
        std::vector<Key> keys;
        for (char c : r.keys) keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
        // Comparing addresses finds the last key, so only a line feed at the very end turns into
        // Enter. The one after the a in the control code row stays code 10 and is refused.
        for (Key& key : keys)
            if (key.code == '\n' && &key == &keys.back()) key.code = 13;
        // Ends every answer. For the row x and Enter this is the second Enter, which the finished
        // question no longer takes.
        keys.push_back(Key::character(13));
        fake.feedKeys(keys);
        std::optional<std::string> value = textConsole.askText("P: ");
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, r.value);
        EXPECT_EQ(fake.row(1), trimmed("P: " + r.shown));
    }
}

TEST_F(ConsoleTest, BellKeyPausesWithoutAddingAnything) {
    platform.feedKeys({Key::character(7), Key::character('z'), Key::character(13)});
    EXPECT_EQ(console.askText("P: "), "z");
    EXPECT_EQ(platform.sleeps, std::vector<int>{250});
}

TEST_F(ConsoleTest, SpecialKeysDoNothing) {
    platform.feedKeys({Key::character('a'), Key::specialKey(), Key::specialKey(),
                       Key::character('b'), Key::character(13)});
    EXPECT_EQ(console.askText("P: "), "ab");
    EXPECT_EQ(row(1), "P: ab");
}

TEST_F(ConsoleTest, AnswerHoldsAtMost255Characters) {
    // The 256th q is refused because the answer is full, so the backspace removes the 255th and
    // 254 remain.
    platform.feedText(repeat('q', 256) + "\b\n");
    std::optional<std::string> value = console.askText("");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, repeat('q', 254));
}

TEST_F(ConsoleTest, TabNeverGoesBeyond255Characters) {
    // The next multiple of 8 after 250 is 256, which would take 6 blanks; the limit lets 5 in.
    platform.feedText(repeat('q', 250) + "\t\n");
    EXPECT_EQ(console.askText("")->size(), 255u);
}

TEST_F(ConsoleTest, BackspaceWorksAcrossAWrappedAnswer) {
    // Eleven backspaces leave 79 of 90. The prompt takes 29 columns, so row 1 keeps 51 w's and row
    // 2 goes from 39 down to 28.
    platform.feedText(repeat('w', 90) + "\b\b\b\b\b\b\b\b\b\b\b");
    platform.feedText("\n");
    const std::string prompt = "Assembly File (example.asm): ";
    std::optional<std::string> value = console.askText(prompt);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), 79u);
    EXPECT_EQ(platform.row(1), prompt + repeat('w', 80 - static_cast<int>(prompt.size())));
    EXPECT_EQ(platform.row(2), repeat('w', 79 - (80 - static_cast<int>(prompt.size()))));
    EXPECT_EQ(platform.row(3), "");
}

TEST_F(ConsoleTest, AnswerThatWrapsOnRow25ScrollsAndBackspaceKeepsItWhole) {
    for (int i = 1; i <= 24; ++i) console.printText("row " + std::to_string(i), true);
    // The prompt on row 25 leaves room for 77 z's; the other 8 wrap to a new row and the backspace
    // leaves 7 of them.
    platform.feedText(repeat('z', 85) + "\b\n");
    std::optional<std::string> value = console.askText("P: ");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, repeat('z', 84));
    // Row 25 held the prompt; the wrap scrolled once, Enter scrolled again.
    EXPECT_EQ(platform.row(1), "row 3");
    EXPECT_EQ(platform.row(23), "P: " + repeat('z', 77));
    EXPECT_EQ(platform.row(24), repeat('z', 7));
    EXPECT_EQ(platform.row(25), "");
}

TEST_F(ConsoleTest, RefusedKeyIsNeverShown) {
    // With the history kept, a comma shown for a moment and then erased would be found too; the
    // final screen could not tell.
    platform.keepHistory = true;
    platform.feedText("1,\n");
    console.askByte("N? ");
    for (const ScreenCells& screen : platform.history) {
        for (const Cell& cell : screen) EXPECT_NE(cell.code, ',');
    }
}

TEST_F(ConsoleTest, CursorMarkOnlyWhileAnAnswerIsTyped) {
    EXPECT_FALSE(platform.mark.shown);
    platform.feedText("ab");
    // The end must come from the request at 1000, after both keys have been shown, and not from
    // the input running out.
    platform.endWhenInputDone = false;
    platform.requestEndAt(1000);
    EXPECT_FALSE(console.askText("P: "));  // abandoned by the end request
    // The last screen shown while typing had the mark after the typed text.
    EXPECT_TRUE(platform.mark.shown);
    EXPECT_EQ(platform.mark.row, 1);
    // "P: ab" takes 5 columns, so the mark stands in column 6.
    EXPECT_EQ(platform.mark.column, 6);

    FakePlatform fake;
    Console other(fake);
    fake.feedText("x\n");
    other.askText("P: ");
    EXPECT_FALSE(fake.mark.shown);
}

TEST_F(ConsoleTest, KeysAlreadyWaitingAreTakenWithoutWaiting) {
    // pressText puts its keys in the queue straight away, with '\r' as Enter. feedText writes
    // Enter as '\n'.
    platform.pressText("12\r");
    EXPECT_EQ(console.askByte("N? "), 12);
    EXPECT_TRUE(platform.waits.empty());
}

TEST_F(ConsoleTest, EmptyQueueIsPolledEvery10ms) {
    platform.endWhenInputDone = false;
    platform.requestEndAt(50);
    EXPECT_FALSE(console.askText("P: "));
    // Without this check the loop below would pass when no wait was made at all.
    ASSERT_FALSE(platform.waits.empty());
    for (int wait : platform.waits) EXPECT_EQ(wait, 10);
    EXPECT_EQ(platform.now, 50);
}

TEST_F(ConsoleTest, KeysBeyondFifteenTypedAheadAreLost) {
    platform.pressText(repeat('k', 20));
    platform.pressText("\r");  // lost too: the queue is full
    platform.feedText("\n");
    EXPECT_EQ(console.askText("")->size(), 15u);
}

TEST_F(ConsoleTest, EndRequestAbandonsTheAnswerAndPrintsNothing) {
    platform.pressText("abc");
    // The request is already there when the question starts and goes before the three waiting
    // keys: none of them appears after the prompt.
    platform.requestEndAt(0);
    EXPECT_FALSE(console.askText("P: "));
    EXPECT_EQ(platform.row(1), "P:");
    EXPECT_EQ(platform.row(2), "");
}

// --- Out of memory ---

TEST(ConsoleMemoryTest, MissingScreenCopyShowsCriticalError16AndEnds) {
    for (int failingAllocation : {1, 2}) {
        SCOPED_TRACE(failingAllocation);
        FakePlatform platform;
        int count = 0;
        // Returns null for the chosen call and a real screen for the others. The return type is
        // written out because the two return statements have different types. The counter is
        // captured by reference, so it must outlive the console.
        Console console(platform, [&]() -> std::unique_ptr<ScreenCells> {
            if (++count == failingAllocation) return nullptr;
            return allocateScreen();
        });
        // The input is complete, so a missing answer can come only from the failed allocation.
        platform.feedText("x\n");
        EXPECT_FALSE(console.askText("P: "));
        ASSERT_EQ(platform.dialogs.size(), 1u);
        EXPECT_EQ(platform.dialogs[0].caption,
                  failingAllocation == 1 ? "Critical Error #16" : "Critical Error #17");
        EXPECT_EQ(platform.dialogs[0].text, "Out of memory");
        EXPECT_EQ(platform.dialogs[0].kind, DialogKind::Ok);
    }
}

// --- End-of-run pause ---

TEST_F(ConsoleTest, PauseStandsOnRow25AndLeavesTheRowsAbove) {
    console.printText("top", true);
    // The key arrives after the pause has begun, so it counts as a fresh one.
    platform.pressKeyAt(100, Key::character('x'));
    EXPECT_TRUE(console.endOfRunPause());
    EXPECT_EQ(platform.row(1), "top");
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(platform.row(r), "");
    EXPECT_EQ(platform.row(25), "Press any key to continue");
    EXPECT_FALSE(platform.mark.shown);
}

TEST_F(ConsoleTest, PauseMessageReplacesWhatStoodOnRow25) {
    for (int i = 1; i <= 30; ++i) console.printText("line " + std::to_string(i), true);
    console.printText("half", false);
    platform.pressKeyAt(100, Key::character('x'));
    console.endOfRunPause();
    EXPECT_EQ(platform.row(24), "line 30");
    EXPECT_EQ(platform.row(25), "Press any key to continue");
}

TEST_F(ConsoleTest, PauseDiscardsWaitingKeysAndEndsOnAnyFreshKey) {
    for (Key key : {Key::character('a'), Key::specialKey(), Key::character(13)}) {
        SCOPED_TRACE(key.special ? "special" : std::to_string(key.code));
        FakePlatform fake;
        Console other(fake);
        fake.pressText("typed ahead");
        fake.pressKeyAt(300, key);
        EXPECT_TRUE(other.endOfRunPause());
        // The pause looks again after each wait of 100, so three waits bring it to the key at 300.
        EXPECT_EQ(fake.now, 300);
        for (int wait : fake.waits) EXPECT_EQ(wait, 100);
        // The key that ends the pause is taken out of the queue as well.
        EXPECT_TRUE(fake.keyBuffer().empty());
    }
}

TEST_F(ConsoleTest, PauseDoesNotEndOnKeysTypedBeforeIt) {
    platform.pressText("typed ahead");
    // No fresh key ever comes. Had one of the waiting keys counted, the pause would have returned
    // true.
    EXPECT_FALSE(console.endOfRunPause());
    EXPECT_TRUE(platform.starved);
}

TEST_F(ConsoleTest, PauseEndsByTheEndRequest) {
    platform.endWhenInputDone = false;
    platform.requestEndAt(300);
    // False tells an end by request from an end by key, which returns true.
    EXPECT_FALSE(console.endOfRunPause());
    for (int wait : platform.waits) EXPECT_EQ(wait, 100);
    EXPECT_EQ(platform.now, 300);
}

}  // namespace
}  // namespace quillbrook
