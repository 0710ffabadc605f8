/*
 * Draws a framed message box into a grid of screen cells and turns key presses into its answer.
 * Drawing and key handling meet only in MessageBoxState: messageBoxKey moves the selected button
 * there, and drawMessageBox reads it to mark that button, so a moved selection shows only after
 * the next drawing. In a Yes/No box, selected is 0 for Yes and 1 for No. A separate function
 * answers Yes/No from keys alone, without a box or state.
 */
#include "platform/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillbrook {

namespace {

constexpr std::uint8_t FRAME_TOP_LEFT = 0xC9;  // double-line box drawing of CP437
constexpr std::uint8_t FRAME_TOP_RIGHT = 0xBB;
constexpr std::uint8_t FRAME_BOTTOM_LEFT = 0xC8;
constexpr std::uint8_t FRAME_BOTTOM_RIGHT = 0xBC;
constexpr std::uint8_t FRAME_HORIZONTAL = 0xCD;
constexpr std::uint8_t FRAME_VERTICAL = 0xBA;
constexpr std::uint8_t SELECTED_COLOUR = 0x70;  // black on light grey
constexpr int BUTTON_GAP = 3;
// Frame and one blank column on each side.
constexpr int MAX_CONTENT_WIDTH = SCREEN_COLUMNS - 4;
// Frame, a blank row above and below the text, and the button row.
constexpr int MAX_TEXT_LINES = SCREEN_ROWS - 5;

// The pieces are views into text, which must outlive them. There is always at least one line:
// empty text gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // When no newline is left, npos itself serves as the count and takes the rest of the text.
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// Brackets and blanks are equally wide, so moving the selection does not shift the buttons: "Yes"
// takes 7 columns either way.
std::string buttonLabel(std::string_view name, bool selected) {
    return (selected ? "[ " : "  ") + std::string(name) + (selected ? " ]" : "  ");
}

void put(ScreenCells& cells, int row, int column, std::uint8_t code,
         std::uint8_t colour = TEXT_COLOUR) {
    // Rows and columns count from 1; a cell outside the screen is skipped, so callers need not
    // clip.
    if (row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS) return;
    cellAt(cells, row, column) = Cell{code, colour};
}

void putText(ScreenCells& cells, int row, int column, std::string_view text, int maxLength,
             std::uint8_t colour = TEXT_COLOUR) {
    const int length = std::min(static_cast<int>(text.size()), maxLength);
    for (int i = 0; i < length; ++i) {
        put(cells, row, column + i, static_cast<std::uint8_t>(text[i]), colour);
    }
}

}  // namespace

void drawMessageBox(ScreenCells& cells, std::string_view caption, std::string_view text,
                    const MessageBoxState& state) {
    std::vector<std::string_view> lines = splitLines(text);
    // Surplus lines are dropped from the end, which keeps the box within SCREEN_ROWS and top at 1
    // or more.
    if (static_cast<int>(lines.size()) > MAX_TEXT_LINES) lines.resize(MAX_TEXT_LINES);

    std::vector<std::string> buttons;
    if (state.kind == DialogKind::YesNo) {
        buttons = {buttonLabel("Yes", state.selected == 0), buttonLabel("No", state.selected == 1)};
    } else {
        buttons = {buttonLabel("OK", true)};
    }
    // For Yes and No this comes to 3 + 7 + 6 = 16 columns.
    int buttonsWidth = BUTTON_GAP * (static_cast<int>(buttons.size()) - 1);
    for (const std::string& button : buttons) buttonsWidth += static_cast<int>(button.size());

    // The 2 is for the blanks put around the caption in the top edge.
    int contentWidth = std::max(buttonsWidth, static_cast<int>(caption.size()) + 2);
    for (std::string_view line : lines) {
        contentWidth = std::max(contentWidth, static_cast<int>(line.size()));
    }
    // Wider lines are cut off when drawn, not wrapped.
    contentWidth = std::min(contentWidth, MAX_CONTENT_WIDTH);

    const int boxWidth = contentWidth + 4;
    const int boxHeight = static_cast<int>(lines.size()) + 5;
    const int top = 1 + (SCREEN_ROWS - boxHeight) / 2;
    const int left = 1 + (SCREEN_COLUMNS - boxWidth) / 2;
    const int right = left + boxWidth - 1;
    const int bottom = top + boxHeight - 1;

    // Later layers overwrite earlier ones: blanks, sides, horizontal edges, then corners. The
    // caption comes after them because it replaces part of the top edge.
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) put(cells, row, column, BLANK_CODE);
        put(cells, row, left, FRAME_VERTICAL);
        put(cells, row, right, FRAME_VERTICAL);
    }
    for (int column = left + 1; column < right; ++column) {
        put(cells, top, column, FRAME_HORIZONTAL);
        put(cells, bottom, column, FRAME_HORIZONTAL);
    }
    put(cells, top, left, FRAME_TOP_LEFT);
    put(cells, top, right, FRAME_TOP_RIGHT);
    put(cells, bottom, left, FRAME_BOTTOM_LEFT);
    put(cells, bottom, right, FRAME_BOTTOM_RIGHT);

    if (!caption.empty()) {
        // Appended rather than " " + caption: GCC 12 (mingw-w64) warns falsely about the latter.
        std::string title = " ";
        title += caption;
        title += ' ';
        // Limited to the columns between the two corners, so a long caption is cut and leaves them
        // standing.
        const int titleLength = std::min(static_cast<int>(title.size()), boxWidth - 2);
        putText(cells, top, left + 1 + (boxWidth - 2 - titleLength) / 2, title, titleLength);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        putText(cells, top + 2 + static_cast<int>(i), left + 2, lines[i], contentWidth);
    }
    int column = left + 2 + (contentWidth - buttonsWidth) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // An OK box needs selected at 0 to get the highlight colour; its brackets are drawn
        // regardless.
        const bool selected = static_cast<int>(i) == state.selected;
        putText(cells, bottom - 1, column, buttons[i], contentWidth,
                selected ? SELECTED_COLOUR : TEXT_COLOUR);
        column += static_cast<int>(buttons[i].size()) + BUTTON_GAP;
    }
}

// No value means that the box stays open, whether the key was ignored or moved the selection.
std::optional<DialogAnswer> messageBoxKey(MessageBoxState& state, Key key) {
    if (state.kind == DialogKind::Ok) {
        if (key.special) return std::nullopt;
        switch (key.code) {
            case ENTER_CODE:
            case ' ':
            case ESCAPE_CODE:
            case 'o':
            case 'O':
                return DialogAnswer::Ok;
            default:
                return std::nullopt;
        }
    }
    if (key.special) {
        if (key.name == SpecialKey::Left || key.name == SpecialKey::Right) {
            // Swaps 0 and 1, so with two buttons Left and Right do the same and wrap around.
            state.selected = 1 - state.selected;
        }
        return std::nullopt;
    }
    switch (key.code) {
        case 'y':
        case 'Y':
            return DialogAnswer::Yes;
        case 'n':
        case 'N':
            return DialogAnswer::No;
        // Enter and the space bar confirm the marked button, while the letters above answer
        // whatever is marked. Escape gives no answer here, unlike in an OK box.
        case ENTER_CODE:
        case ' ':
            return state.selected == 0 ? DialogAnswer::Yes : DialogAnswer::No;
        case TAB_CODE:
            state.selected = 1 - state.selected;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// With no marked button to confirm, Enter means Yes, and the space bar, Tab and special keys give
// no answer.
std::optional<DialogAnswer> pipedYesNoAnswer(Key key) {
    if (key.special) return std::nullopt;
    switch (key.code) {
        case 'y':
        case 'Y':
        case ENTER_CODE:
            return DialogAnswer::Yes;
        case 'n':
        case 'N':
            return DialogAnswer::No;
        default:
            return std::nullopt;
    }
}

}  // namespace quillbrook
