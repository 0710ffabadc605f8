/*
 * Checks that cursesKeyName folds the many key codes of curses into a small set of key names.
 */
#include "platform/posix/curses_keys.h"

// curses.h looks at this macro while it is being read, so the definition has to stand before the
// include.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <gtest/gtest.h>

#include <utility>

namespace quillbrook {
namespace {

TEST(CursesKeys, EachCursesKeyCodeHasItsName) {
    using Name = TerminalKeyName;
    // Shifted keys and the corners of the keypad share the name of a plain key: KEY_SLEFT is Left,
    // KEY_A1 is Home. Function keys count from 1 to 63; the codes just outside, F(0) and F(64),
    // are Unknown.
    const std::pair<int, Name> rows[] = {
        {KEY_UP, Name::Up},          {KEY_SR, Name::Up},
        {KEY_DOWN, Name::Down},      {KEY_SF, Name::Down},
        {KEY_LEFT, Name::Left},      {KEY_SLEFT, Name::Left},
        {KEY_RIGHT, Name::Right},    {KEY_SRIGHT, Name::Right},
        {KEY_HOME, Name::Home},      {KEY_SHOME, Name::Home},
        {KEY_A1, Name::Home},        {KEY_FIND, Name::Home},
        {KEY_END, Name::End},        {KEY_SEND, Name::End},
        {KEY_C1, Name::End},         {KEY_SELECT, Name::End},
        {KEY_IC, Name::Insert},      {KEY_SIC, Name::Insert},
        {KEY_DC, Name::Delete},      {KEY_SDC, Name::Delete},
        {KEY_PPAGE, Name::PageUp},   {KEY_SPREVIOUS, Name::PageUp},
        {KEY_A3, Name::PageUp},      {KEY_NPAGE, Name::PageDown},
        {KEY_SNEXT, Name::PageDown}, {KEY_C3, Name::PageDown},
        {KEY_F(1), Name::Function},  {KEY_F(12), Name::Function},
        {KEY_F(63), Name::Function}, {KEY_BACKSPACE, Name::Backspace},
        {KEY_ENTER, Name::Enter},    {KEY_RESIZE, Name::Resize},
        {KEY_MOUSE, Name::Unknown},  {KEY_B2, Name::Unknown},
        {KEY_F(0), Name::Unknown},   {KEY_F(64), Name::Unknown},
    };
    for (const auto& [code, name] : rows) {
        EXPECT_EQ(cursesKeyName(static_cast<wint_t>(code)), name) << code;
    }
}

}  // namespace
}  // namespace quillbrook
