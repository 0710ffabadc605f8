/*
 * Translates terminal input into events without keeping state: one function takes decoded
 * characters, the other named function keys. Backspace and Enter give the same key whichever of
 * the two reports them. Input that has no meaning here comes back as a default event, whose kind
 * is Nothing.
 */
#include "platform/terminal_key_decoder.h"

#include "platform/cp437.h"

namespace quillbrook {

namespace {

constexpr char32_t CTRL_C = 3;

TerminalEvent press(Key key) { return {TerminalEvent::Kind::KeyPress, key}; }
TerminalEvent special(SpecialKey name) { return press(Key::specialKey(name)); }

}  // namespace

TerminalEvent decodeTerminalCharacter(char32_t character) {
    switch (character) {
        case CTRL_C:
            return {TerminalEvent::Kind::EndRequest, {}};
        // Terminals differ in which of these two codes their Backspace key sends.
        case 0x7F:
        case 0x08:
            return press(Key::character(BACKSPACE_CODE));
        // The terminal sends CR for Enter; LF is Ctrl+J, a control code of its own.
        case '\r':
            return press(Key::character(ENTER_CODE));
        default:
            break;
    }
    // The codes handled above never reach this lookup; an empty result means no key.
    if (const auto code = typedCharacterCode(character)) return press(Key::character(*code));
    return {};
}

TerminalEvent decodeTerminalKey(TerminalKeyName name) {
    switch (name) {
        case TerminalKeyName::Up:
            return special(SpecialKey::Up);
        case TerminalKeyName::Down:
            return special(SpecialKey::Down);
        case TerminalKeyName::Left:
            return special(SpecialKey::Left);
        case TerminalKeyName::Right:
            return special(SpecialKey::Right);
        case TerminalKeyName::Home:
            return special(SpecialKey::Home);
        case TerminalKeyName::End:
            return special(SpecialKey::End);
        case TerminalKeyName::Insert:
            return special(SpecialKey::Insert);
        case TerminalKeyName::Delete:
            return special(SpecialKey::Delete);
        case TerminalKeyName::PageUp:
            return special(SpecialKey::PageUp);
        case TerminalKeyName::PageDown:
            return special(SpecialKey::PageDown);
        // The number of the function key is not part of the name, so F1 and F12 give the same key.
        case TerminalKeyName::Function:
            return special(SpecialKey::Function);
        case TerminalKeyName::Backspace:
            return press(Key::character(BACKSPACE_CODE));
        case TerminalKeyName::Enter:
            return press(Key::character(ENTER_CODE));
        // The key stays default here, so callers must check kind before reading it.
        case TerminalKeyName::Resize:
            return {TerminalEvent::Kind::Redraw, {}};
        // Without a default label, compilers that check enum switches can report a newly added
        // name.
        case TerminalKeyName::Unknown:
            break;
    }
    return {};
}

}  // namespace quillbrook
