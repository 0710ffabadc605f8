/*
 * Folds the many key codes curses can report into the few key names the run tells apart, and binds
 * extra escape sequences to those same codes. The two functions meet in the curses screen: once
 * defineExtraCursesKeys has run on it, a sequence bound there arrives as an ordinary key code that
 * cursesKeyName can name. The screen must therefore exist before the sequences are defined.
 */
#include "platform/posix/curses_keys.h"

// Must stand before curses.h, which declares its wide-character functions depending on it.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace quillbrook {

// Pass only values that curses reported as key codes, since characters share the number range: 259
// is KEY_UP, but also the character U+0103.
TerminalKeyName cursesKeyName(wint_t code) {
    // KEY_F(n) is KEY_F0 + n, so one range test covers F1 to F63; which of them was pressed is
    // lost here.
    if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(63))) {
        return TerminalKeyName::Function;
    }
    switch (code) {
        case KEY_UP:
        case KEY_SR:
            return TerminalKeyName::Up;
        case KEY_DOWN:
        case KEY_SF:
            return TerminalKeyName::Down;
        case KEY_LEFT:
        case KEY_SLEFT:
            return TerminalKeyName::Left;
        case KEY_RIGHT:
        case KEY_SRIGHT:
            return TerminalKeyName::Right;
        case KEY_HOME:
        case KEY_SHOME:
        case KEY_A1:
        case KEY_FIND:
            return TerminalKeyName::Home;
        case KEY_END:
        case KEY_SEND:
        case KEY_C1:
        case KEY_SELECT:
            return TerminalKeyName::End;
        case KEY_IC:
        case KEY_SIC:
            return TerminalKeyName::Insert;
        case KEY_DC:
        case KEY_SDC:
            return TerminalKeyName::Delete;
        case KEY_PPAGE:
        case KEY_SPREVIOUS:
        case KEY_A3:
            return TerminalKeyName::PageUp;
        case KEY_NPAGE:
        case KEY_SNEXT:
        case KEY_C3:
            return TerminalKeyName::PageDown;
        case KEY_BACKSPACE:
            return TerminalKeyName::Backspace;
        case KEY_ENTER:
            return TerminalKeyName::Enter;
        case KEY_RESIZE:
            return TerminalKeyName::Resize;
        default:
            return TerminalKeyName::Unknown;
    }
}

void defineExtraCursesKeys() {
    struct Sequence {
        const char* bytes;
        int key;
    };
    const Sequence sequences[] = {
        {"\x1B[A", KEY_UP},      {"\x1B[B", KEY_DOWN},    {"\x1B[C", KEY_RIGHT},
        {"\x1B[D", KEY_LEFT},    {"\x1BOA", KEY_UP},      {"\x1BOB", KEY_DOWN},
        {"\x1BOC", KEY_RIGHT},   {"\x1BOD", KEY_LEFT},    {"\x1B[H", KEY_HOME},
        {"\x1B[F", KEY_END},     {"\x1BOH", KEY_HOME},    {"\x1BOF", KEY_END},
        {"\x1B[1~", KEY_HOME},   {"\x1B[4~", KEY_END},    {"\x1B[7~", KEY_HOME},
        {"\x1B[8~", KEY_END},    {"\x1B[2~", KEY_IC},     {"\x1B[3~", KEY_DC},
        {"\x1B[5~", KEY_PPAGE},  {"\x1B[6~", KEY_NPAGE},  {"\x1BOP", KEY_F(1)},
        {"\x1BOQ", KEY_F(2)},    {"\x1BOR", KEY_F(3)},    {"\x1BOS", KEY_F(4)},
        {"\x1B[11~", KEY_F(1)},  {"\x1B[12~", KEY_F(2)},  {"\x1B[13~", KEY_F(3)},
        {"\x1B[14~", KEY_F(4)},  {"\x1B[15~", KEY_F(5)},  {"\x1B[17~", KEY_F(6)},
        {"\x1B[18~", KEY_F(7)},  {"\x1B[19~", KEY_F(8)},  {"\x1B[20~", KEY_F(9)},
        {"\x1B[21~", KEY_F(10)}, {"\x1B[23~", KEY_F(11)}, {"\x1B[24~", KEY_F(12)},
        {"\x1B[[A", KEY_F(1)},   {"\x1B[[B", KEY_F(2)},   {"\x1B[[C", KEY_F(3)},
        {"\x1B[[D", KEY_F(4)},   {"\x1B[[E", KEY_F(5)},
    };
    for (const Sequence& sequence : sequences) {
        // key_defined gives 0 only for an unbound sequence without conflict. An existing binding
        // gives its key code and a prefix of a longer binding gives -1, so both stay untouched.
        if (key_defined(sequence.bytes) == 0) define_key(sequence.bytes, sequence.key);
    }
}

}  // namespace quillbrook
