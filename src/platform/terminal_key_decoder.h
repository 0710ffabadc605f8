// What a key read from a terminal means to the program. The terminal library hands over either
// a character (already decoded from the terminal's UTF-8) or a function key; the terminal front
// end names the function key with TerminalKeyName, and these functions decide the rest: the
// character code or special key, or an end request (Ctrl+C), or a redraw (a resize).
// Portable: no system header.
#pragma once

#include <cstdint>

#include "platform/key_buffer.h"

namespace quillbrook {

// The function keys a terminal library reports, as far as the program tells them apart.
enum class TerminalKeyName : std::uint8_t {
    Unknown,  // a key the program has no use for (mouse events, unlisted keys)
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    Function,  // F1 to F12, and the shifted and controlled function keys beyond them
    Backspace,
    Enter,   // the keypad's Enter
    Resize,  // the terminal changed its size
};

struct TerminalEvent {
    enum class Kind : std::uint8_t { Nothing, KeyPress, EndRequest, Redraw };
    Kind kind = Kind::Nothing;
    Key key;  // valid for KeyPress
    bool operator==(const TerminalEvent&) const = default;
};

// A typed character: control characters are their own codes except Ctrl+C (3), which ends the
// program, DEL (127) and BS (8), which are both Backspace, and CR and LF, which are both Enter
// (13); other characters become their CP437 code, and a character without one is no key.
TerminalEvent decodeTerminalCharacter(char32_t character);

TerminalEvent decodeTerminalKey(TerminalKeyName name);

}  // namespace quillbrook
