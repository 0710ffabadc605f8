// The terminal's keys as curses reports them: the name of each curses key code, and the key
// sequences that curses is taught besides those of the terminal's description.
#pragma once

#include <wchar.h>

#include "platform/terminal_key_decoder.h"

namespace quillbrook {

// What the curses key code stands for; Unknown for a code that means nothing to the run.
TerminalKeyName cursesKeyName(wint_t code);

// Teaches the current curses screen the key sequences that terminals send besides the ones their
// terminfo entry names: the cursor keys in both cursor modes, and the Home, End and function
// keys of the other families, so that a key means the same whichever terminal (or script)
// sends it.
void defineExtraCursesKeys();

}  // namespace quillbrook
