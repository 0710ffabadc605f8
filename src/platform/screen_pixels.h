// The 80x25 cells as the pixels of a 640x400 picture: each cell 8x16 pixels from a bitmap font,
// in the cell's colours of the 16-colour text palette, and the cursor mark as a one-pixel
// underline on the second-lowest pixel row of its cell. Windows that draw pixels themselves
// compose each frame with it off screen and show it in one step. Portable: no system header.
#pragma once

#include <cstdint>

#include "platform/screen_cells.h"

namespace quillbrook {

inline constexpr int CELL_WIDTH = 8;
inline constexpr int CELL_HEIGHT = 16;
inline constexpr int SCREEN_WIDTH = SCREEN_COLUMNS * CELL_WIDTH;  // 640
inline constexpr int SCREEN_HEIGHT = SCREEN_ROWS * CELL_HEIGHT;   // 400
inline constexpr int CURSOR_MARK_ROW = CELL_HEIGHT - 2;           // counted from 0 at the top

// One glyph per code, 16 rows from the top, bit 7 the leftmost pixel of a row.
using GlyphFont = unsigned char[256][CELL_HEIGHT];

// The red, green and blue (0xRRGGBB) of a colour of the text palette; colour 7 is TEXT_RGB.
std::uint32_t paletteRgb(std::uint8_t colour);

// Writes the picture into pixels (SCREEN_WIDTH * SCREEN_HEIGHT values of 0xRRGGBB, rows from
// the top): every cell in its foreground colour (low four bits of its colour) on its
// background (high four bits), and, when mark.shown and markLit, the underline of mark's cell
// in that cell's foreground colour. markLit is the blink phase.
void paintScreen(const ScreenCells& cells, CursorMark mark, bool markLit, const GlyphFont& font,
                 std::uint32_t* pixels);

}  // namespace quillbrook
