// The text console of the run: an 80x25 screen of cells with a cursor, on which the run prints
// its lines, asks its questions and ends with a pause for a key.
//
// Answers are tested key by key: a key that would make the answer unacceptable is not taken,
// so an answer never fails after Enter and the console reports nothing about answers. Every
// operation that waits looks at the end request at every poll; an operation that returns
// nothing (std::nullopt, false) means the program must end now.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quillbrook {

inline constexpr int ANSWER_POLL_MS = 10;
inline constexpr int PAUSE_POLL_MS = 100;
inline constexpr int BELL_PAUSE_MS = 250;
inline constexpr std::uint8_t BELL_CODE = 7;
inline constexpr std::string_view PAUSE_MESSAGE = "Press any key to continue";

// Makes room for one screen's cells; returns null when memory is short.
using ScreenAllocator = std::function<std::unique_ptr<ScreenCells>()>;
std::unique_ptr<ScreenCells> allocateScreen();

class Console {
  public:
    explicit Console(Platform& platform, ScreenAllocator allocator = allocateScreen);

    void setWindowTitle(std::string_view title);
    void clearScreen();

    // Places text from the cursor on, then ends the line when lineEnd is set. Character code 7
    // writes nothing and pauses instead.
    void printText(std::string_view text, bool lineEnd);
    void printBlankLine();

    // Text that the run did not write (what the assembler reported), shown as it is: every
    // code is placed as its glyph, code 7 included, and none moves the cursor; then a line
    // end.
    void printPlainLine(std::string_view text);

    // The items one after the other, each moved to a new row first when it would not end
    // within column 80 on a row already begun; then a line end.
    void printMessageLine(const std::vector<std::string>& items);

    // Show the prompt, read an answer until Enter. Nothing: the program must end now.
    std::optional<std::string> askText(std::string_view prompt);
    std::optional<std::uint8_t> askByte(std::string_view prompt);

    // "Press any key to continue" on row 25, then waits for a fresh key (any key). False: the
    // end was requested while waiting.
    bool endOfRunPause();

    // For tests and the window: the screen as it stands.
    const ScreenCells& cells() const { return *screen_; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    bool pendingWrap() const { return pendingWrap_; }
    bool cursorMarkShown() const { return markShown_; }

  private:
    enum class AnswerKind { Text, Byte };
    struct Answer {
        std::string text;
        std::uint8_t byte = 0;
    };
    struct Place {
        int row;
        int column;
        bool pendingWrap;
    };

    std::optional<Answer> ask(std::string_view prompt, AnswerKind kind);
    bool accept(std::string_view typedText, AnswerKind kind, Answer& destination) const;
    void redraw(const ScreenCells& screenCopy, ScreenCells& workingCopy, Place answerStart,
                const std::string& typedText);
    std::optional<std::uint8_t> nextAnswerKey(int& pendingSpaces);
    bool outOfMemory(int number);

    void place(std::string_view text, bool lineEnd, bool literal);
    void newLine();
    void present();

    Platform& platform_;
    ScreenAllocator allocator_;
    ScreenCells cells_{};
    ScreenCells* screen_ = &cells_;  // where printing goes; a working copy while redrawing
    int row_ = 1;
    int column_ = 1;
    bool pendingWrap_ = false;
    int scrollTop_ = 1;
    int scrollBottom_ = SCREEN_ROWS;
    bool markShown_ = false;
    bool holdPresent_ = false;
};

}  // namespace quillbrook
