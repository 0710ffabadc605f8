/*
 * Checks how characters and named keys from a terminal become events: a key press, an end request,
 * a redraw or a default event when there is nothing to report. Two tables feed
 * decodeTerminalCharacter and decodeTerminalKey, and press and special build the expected key
 * presses.
 */
#include "platform/terminal_key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillbrook {
namespace {

using Kind = TerminalEvent::Kind;

TerminalEvent press(std::uint8_t code) { return {Kind::KeyPress, Key::character(code)}; }
TerminalEvent special(SpecialKey name) { return {Kind::KeyPress, Key::specialKey(name)}; }

// The pictures of 7, 8, 9, 10 and 13 are no keys; the other pictures are their codes.
TEST(TerminalKeyDecoder, Characters) {
    struct Row {
        char32_t character;
        TerminalEvent event;
    };
    // The control characters here keep their own codes, 0x1A giving 26, except that 0x7F becomes
    // 8, 0x03 asks for the end and 0x00 gives a default event. Beyond ASCII the key is the
    // character's cp437 code, so U+00E9 gives 0x82, while U+20AC and U+1F600 have none and give a
    // default event.
    const std::vector<Row> rows = {
        {U'a', press('a')},
        {U' ', press(' ')},
        {U'~', press('~')},
        {U'\r', press(13)},
        {U'\n', press(10)},
        {0x7F, press(8)},
        {0x08, press(8)},
        {0x09, press(9)},
        {0x1B, press(27)},
        {0x01, press(1)},
        {0x02, press(2)},
        {0x03, {Kind::EndRequest, {}}},
        {0x04, press(4)},
        {0x1A, press(26)},
        {0x1C, press(28)},
        {0x00, {}},
        {U'\u00E9', press(0x82)},
        {U'\u263A', press(1)},
        {U'\u2022', {}},
        {U'\u25D8', {}},
        {U'\u25CB', {}},
        {U'\u25D9', {}},
        {U'\u266A', {}},
        {U'\u266B', press(14)},
        {U'\u00A0', press(0xFF)},
        {U'\u20AC', {}},
        {0x1F600, {}},
    };
    for (const Row& row : rows) {
        const TerminalEvent event = decodeTerminalCharacter(row.character);
        // As a number, the trace can show characters that don't print: 0x7F appears as 127.
        SCOPED_TRACE(static_cast<std::uint32_t>(row.character));
        EXPECT_EQ(event, row.event);
    }
}

TEST(TerminalKeyDecoder, FunctionKeys) {
    struct Row {
        TerminalKeyName name;
        TerminalEvent event;
    };
    // Backspace and Enter must match what the characters 0x7F and '\r' give above, so a key means
    // the same whichever way the terminal reports it.
    const std::vector<Row> rows = {
        {TerminalKeyName::Up, special(SpecialKey::Up)},
        {TerminalKeyName::Down, special(SpecialKey::Down)},
        {TerminalKeyName::Left, special(SpecialKey::Left)},
        {TerminalKeyName::Right, special(SpecialKey::Right)},
        {TerminalKeyName::Home, special(SpecialKey::Home)},
        {TerminalKeyName::End, special(SpecialKey::End)},
        {TerminalKeyName::Insert, special(SpecialKey::Insert)},
        {TerminalKeyName::Delete, special(SpecialKey::Delete)},
        {TerminalKeyName::PageUp, special(SpecialKey::PageUp)},
        {TerminalKeyName::PageDown, special(SpecialKey::PageDown)},
        {TerminalKeyName::Function, special(SpecialKey::Function)},
        {TerminalKeyName::Backspace, press(8)},
        {TerminalKeyName::Enter, press(13)},
        {TerminalKeyName::Resize, {Kind::Redraw, {}}},
        {TerminalKeyName::Unknown, {}},
    };
    for (const Row& row : rows) {
        const TerminalEvent event = decodeTerminalKey(row.name);
        SCOPED_TRACE(static_cast<int>(row.name));
        EXPECT_EQ(event, row.event);
        // Key equality leaves the name out; the message boxes need it.
        EXPECT_EQ(event.key.name, row.event.key.name);
    }
}

}  // namespace
}  // namespace quillbrook
