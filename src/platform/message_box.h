// The message boxes as a text window shows them and the keys that answer them: a framed box
// over the middle of the 80x25 screen with the caption in its top edge, the text lines, and the
// buttons (Yes and No, or OK), the selected one in brackets and reversed colours; and, for the
// pipe front end, which key of the input answers a Yes/No box. Portable: no system header.
#pragma once

#include <optional>
#include <string_view>

#include "platform/key_buffer.h"
#include "platform/platform.h"
#include "platform/screen_cells.h"

namespace quillbrook {

struct MessageBoxState {
    DialogKind kind = DialogKind::YesNo;
    int selected = 0;  // 0: Yes (or OK), 1: No
};

// Draws the box over cells (caption and text as 8-bit codes; text lines joined by '\n'). A
// line too long for the screen is cut.
void drawMessageBox(ScreenCells& cells, std::string_view caption, std::string_view text,
                    const MessageBoxState& state);

// What a key does while the box is shown: Y answers Yes, N answers No, Enter and Space answer
// the selected button; Left, Right and Tab move to the other button. The OK box is answered by
// Enter, Space, Escape and O. Other keys do nothing (no answer).
std::optional<DialogAnswer> messageBoxKey(MessageBoxState& state, Key key);

// A Yes/No box answered from piped input: y, Y and Enter are Yes, n and N are No; any other key
// is skipped (no answer).
std::optional<DialogAnswer> pipedYesNoAnswer(Key key);

}  // namespace quillbrook
