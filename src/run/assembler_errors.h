// The lines of the assembler's standard error that the screen of a failed assembly (code 2)
// shows under its message: the first ERROR_LINES_SHOWN lines, each cut to one row, as 8-bit
// codes. The assembler writes UTF-8, as the system does; every character with a code page 437
// glyph becomes that code, any other character '?', and a byte that is no UTF-8 the code of
// its own value, so that what is shown reads as the assembler wrote it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook {

inline constexpr std::size_t ERROR_LINES_SHOWN = 8;

// Lines end at a line feed; a carriage return right before it goes with it. The text after
// the last line end is a line too, unless it is empty.
std::vector<std::string> assemblerErrorLines(std::string_view errorOutput);

}  // namespace quillbrook
