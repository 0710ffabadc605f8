// The program's 8-bit text (code page 437) as the UTF-16 strings of the Windows W functions.
#pragma once

#include <string>
#include <string_view>

namespace quillbrook {

// Each code through the CP437 table, so that the name shown is the name opened.
std::wstring wideText(std::string_view codes);

// Lines joined by '\n' (the dialog texts): each line as wideText, the line feeds kept as line
// feeds rather than the glyph of code 10.
std::wstring wideLines(std::string_view text);

}  // namespace quillbrook
