/*
 * Prints into a grid of cells and reads answers by testing the whole typed text after each key.
 * Printed text goes through place, which writes to the screen that screen_ points at and finishes
 * with present, which hands the cells to the platform. ask keeps a copy of the screen as it stood
 * after the prompt; when a character is refused or erased, redraw starts again from that copy and
 * prints the remaining text, so wraps and scrolling are undone too.
 */
#include "run/console.h"

#include <new>

#include "run/answer_rules.h"

namespace quillbrook {
namespace {

constexpr int TAB_WIDTH = 8;

bool isIgnoredAnswerCode(std::uint8_t code) {
    return code == 10 || code == 11 || code == 12 || (code >= 28 && code <= 31);
}

}  // namespace

// The nothrow form turns a shortage into null, which ask tests for, instead of an exception.
std::unique_ptr<ScreenCells> allocateScreen() {
    return std::unique_ptr<ScreenCells>(new (std::nothrow) ScreenCells{});
}

Console::Console(Platform& platform, ScreenAllocator allocator)
    : platform_(platform), allocator_(std::move(allocator)) {}

void Console::present() {
    // A redraw shows its result in one step when done; a typed key waits for its test.
    if (screen_ != &cells_ || holdPresent_) return;
    platform_.showScreen(cells_, CursorMark{row_, column_, markShown_});
}

void Console::setWindowTitle(std::string_view title) { platform_.setWindowTitle(title); }

void Console::clearScreen() {
    screen_->fill(Cell{});
    row_ = 1;
    column_ = 1;
    pendingWrap_ = false;
    present();
}

// Scrolls only the rows from scrollTop_ to scrollBottom_; when both are the same row, nothing is
// copied and that row is just blanked.
void Console::newLine() {
    column_ = 1;
    ++row_;
    if (row_ > scrollBottom_) {
        ScreenCells& cells = *screen_;
        // Runs from the top down, so each row is read before it is overwritten.
        for (int r = scrollTop_; r < scrollBottom_; ++r) {
            for (int c = 1; c <= SCREEN_COLUMNS; ++c) cellAt(cells, r, c) = cellAt(cells, r + 1, c);
        }
        for (int c = 1; c <= SCREEN_COLUMNS; ++c) cellAt(cells, scrollBottom_, c) = Cell{};
        row_ = scrollBottom_;
    }
}

void Console::printText(std::string_view text, bool lineEnd) { place(text, lineEnd, false); }

void Console::printPlainLine(std::string_view text) { place(text, true, true); }

void Console::place(std::string_view text, bool lineEnd, bool literal) {
    bool endedWithNewLine = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        endedWithNewLine = false;
        if (code == BELL_CODE && !literal) {
            // Writes nothing and leaves the cursor, a pending wrap included, where it stands.
            platform_.sleep(BELL_PAUSE_MS);
            continue;
        }
        // The wrap left open by an earlier call is made only now that a character needs the next
        // row.
        if (pendingWrap_) {
            newLine();
            pendingWrap_ = false;
        }
        cellAt(*screen_, row_, column_) = Cell{code, TEXT_COLOUR};
        ++column_;
        if (column_ > SCREEN_COLUMNS) {
            // A full row wraps at once only if more text or a line end follows. 80 characters from
            // column 1 without a line end leave the cursor on column 80 with the wrap pending.
            if (i + 1 < text.size() || lineEnd) {
                newLine();
                endedWithNewLine = true;
            } else {
                column_ = SCREEN_COLUMNS;
                pendingWrap_ = true;
            }
        }
    }
    if (lineEnd) {
        // After a pending wrap the line end is that one new line.
        pendingWrap_ = false;
        // 80 characters with a line end have already moved to the next row in the loop; a second
        // newLine would leave a blank row.
        if (!endedWithNewLine) newLine();
    }
    present();
}

void Console::printBlankLine() { printText("", true); }

void Console::printMessageLine(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        // From column 70 an item of 11 characters ends on column 80 and fits; one of 12 would end
        // on 81 and moves down.
        const bool wouldNotFit = column_ + static_cast<int>(item.size()) - 1 > SCREEN_COLUMNS;
        // With a wrap pending the next character starts a new row anyway, and moving here as well
        // would skip one.
        if (!pendingWrap_ && column_ != 1 && wouldNotFit) newLine();
        printText(item, false);
    }
    printText("", true);
}

std::optional<std::string> Console::askText(std::string_view prompt) {
    std::optional<Answer> answer = ask(prompt, AnswerKind::Text);
    if (!answer) return std::nullopt;
    return std::move(answer->text);
}

std::optional<std::uint8_t> Console::askByte(std::string_view prompt) {
    std::optional<Answer> answer = ask(prompt, AnswerKind::Byte);
    if (!answer) return std::nullopt;
    return answer->byte;
}

// Writes to destination only when the text is accepted, and only the field that belongs to kind.
bool Console::accept(std::string_view typedText, AnswerKind kind, Answer& destination) const {
    std::optional<std::string> valueText = answerValueText(typedText);
    if (!valueText) return false;
    if (kind == AnswerKind::Text) {
        destination.text = std::move(*valueText);
        return true;
    }
    std::optional<std::uint8_t> value = byteAnswerValue(*valueText);
    if (!value) return false;
    destination.byte = *value;
    return true;
}

// The number in the caption tells which of the two screens in ask could not be allocated.
bool Console::outOfMemory(int number) {
    platform_.showMessageBox("Critical Error #" + std::to_string(number), "Out of memory",
                             DialogKind::Ok);
    return false;
}

void Console::redraw(const ScreenCells& screenCopy, ScreenCells& workingCopy, Place answerStart,
                     const std::string& typedText) {
    // Printing into the working copy keeps present silent, so the half-drawn answer is not shown.
    workingCopy = screenCopy;
    screen_ = &workingCopy;
    row_ = answerStart.row;
    column_ = answerStart.column;
    pendingWrap_ = answerStart.pendingWrap;
    // One character per call, as when typed, so wraps become pending at the same places. Code 7 is
    // not stored in typedText, so nothing pauses here.
    for (char c : typedText) printText(std::string_view(&c, 1), false);
    // Must come before present, which does nothing while screen_ points elsewhere.
    screen_ = &cells_;
    cells_ = workingCopy;
    present();
}

// The next character code of the answer: a space still owed to a Tab, or the oldest waiting
// key; special keys are dropped. Nothing: the end was requested.
std::optional<std::uint8_t> Console::nextAnswerKey(int& pendingSpaces) {
    // Spaces owed to a Tab are handed out one per call, so each passes the same test and length
    // limit as a typed key.
    if (pendingSpaces > 0) {
        --pendingSpaces;
        return static_cast<std::uint8_t>(' ');
    }
    KeyBuffer& keys = platform_.keyBuffer();
    for (;;) {
        if (platform_.endRequested()) return std::nullopt;
        if (std::optional<Key> key = keys.pop()) {
            if (!key->special) return key->code;
            continue;
        }
        platform_.waitForKey(ANSWER_POLL_MS);
    }
}

std::optional<Console::Answer> Console::ask(std::string_view prompt, AnswerKind kind) {
    printText(prompt, false);
    Answer destination;
    std::string typedText;
    int pendingSpaces = 0;
    // Taken after the prompt is printed, because the prompt itself may wrap or scroll.
    const Place answerStart{row_, column_, pendingWrap_};
    // Both screens are obtained before the first key is read, so a redraw does not have to
    // allocate one.
    std::unique_ptr<ScreenCells> screenCopy = allocator_();
    if (!screenCopy) {
        outOfMemory(16);
        return std::nullopt;
    }
    *screenCopy = cells_;
    std::unique_ptr<ScreenCells> workingCopy = allocator_();
    if (!workingCopy) {
        outOfMemory(17);
        return std::nullopt;
    }
    markShown_ = true;
    present();

    bool shown = true;  // whether the screen shows typedText as it stands
    for (;;) {
        // Drops the last character until the text is accepted. After 25, a typed 6 makes 256,
        // which is refused, and 25 is tested again. Empty text passes for both kinds, so pop_back
        // does not meet an empty string.
        while (!accept(typedText, kind, destination)) {
            typedText.pop_back();
            redraw(*screenCopy, *workingCopy, answerStart, typedText);
            shown = true;
        }
        // Shows the character that was printed under holdPresent_, now that it has been accepted.
        if (!shown) present();
        shown = true;

        std::optional<std::uint8_t> key = nextAnswerKey(pendingSpaces);
        if (!key) {
            markShown_ = false;
            return std::nullopt;
        }
        const std::uint8_t code = *key;
        // destination already holds the value of the current text, as the loop above has just
        // accepted it.
        if (code == ENTER_CODE) break;
        if (code == BACKSPACE_CODE) {
            if (!typedText.empty()) {
                typedText.pop_back();
                redraw(*screenCopy, *workingCopy, answerStart, typedText);
            }
        } else if (code == TAB_CODE) {
            // Tab stops count from the start of the answer, not from the screen column: after 5
            // characters 3 spaces are owed, after 8 another 8.
            pendingSpaces = TAB_WIDTH - static_cast<int>(typedText.size() % TAB_WIDTH);
        } else if (code == BELL_CODE) {
            printText(std::string_view("\a", 1), false);
        } else if (isIgnoredAnswerCode(code)) {
            // no effect
        } else if (typedText.size() < MAX_ANSWER_LENGTH) {
            typedText.push_back(static_cast<char>(code));
            // Not shown until the test accepts it, so a refused key never appears.
            holdPresent_ = true;
            // Changes cells_ without showing it; if the test refuses the character, redraw
            // replaces these cells.
            printText(std::string_view(&typedText.back(), 1), false);
            holdPresent_ = false;
            shown = false;
        }
    }
    printText("", true);
    markShown_ = false;
    present();
    return destination;
}

bool Console::endOfRunPause() {
    // Limits scrolling to the last row, so the line end below blanks row 25 and leaves the report
    // above it in place. The limits are not widened again afterwards.
    scrollTop_ = SCREEN_ROWS;
    scrollBottom_ = SCREEN_ROWS;
    row_ = SCREEN_ROWS;
    column_ = 1;
    pendingWrap_ = false;
    markShown_ = false;
    holdPresent_ = true;  // row 25 blank and the message appear together
    printText("", true);
    holdPresent_ = false;
    printText(PAUSE_MESSAGE, false);
    // Keys typed before the message was shown must not end the pause.
    KeyBuffer& keys = platform_.keyBuffer();
    keys.discardAll();
    for (;;) {
        if (platform_.endRequested()) return false;
        // Special keys end the pause too, although an answer drops them.
        if (keys.pop()) return true;
        platform_.waitForKey(PAUSE_POLL_MS);
    }
}

}  // namespace quillbrook
