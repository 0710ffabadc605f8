// The text a run leaves behind on standard output when it has no terminal: rows 1 to 25 of the
// last screen, one line each in UTF-8 through the CP437 mapping, without trailing blanks, and
// without the empty rows at the bottom. Portable: no system header.
#pragma once

#include <string>

#include "platform/screen_cells.h"

namespace quillbrook {

// Each row ends with '\n'; an all-blank screen gives the empty text.
std::string formatScreenDump(const ScreenCells& cells);

// What a terminal keeps in its scrollback when the run leaves it: the same lines, from the
// first row with text to the last, without the rows from lastRow + 1 on (the pause line).
std::string formatScrollback(const ScreenCells& cells, int lastRow);

}  // namespace quillbrook
