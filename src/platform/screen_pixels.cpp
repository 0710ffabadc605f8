/*
 * Turns character cells into 0xRRGGBB pixels: each code selects a glyph, and each glyph bit picks
 * one of the cell's two palette colours. No state is kept between calls, so the caller supplies
 * the blink phase and the buffer every time.
 */
#include "platform/screen_pixels.h"

#include <array>

namespace quillbrook {

namespace {

// The 16 colours of the text palette: the low intensities at 0xAA, the bright ones adding
// 0x55, brown's green halved.
constexpr std::array<std::uint32_t, 16> PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
static_assert(PALETTE[TEXT_COLOUR] == TEXT_RGB);

}  // namespace

// The mask keeps the index within the 16 entries, so a whole colour byte may be passed: 0x17 gives
// entry 7.
std::uint32_t paletteRgb(std::uint8_t colour) { return PALETTE[colour & 0x0F]; }

void paintScreen(const ScreenCells& cells, CursorMark mark, bool markLit, const GlyphFont& font,
                 std::uint32_t* pixels) {
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const Cell& cell = cellAt(cells, row, column);
            const std::uint32_t foreground = paletteRgb(cell.colour);
            const std::uint32_t background = paletteRgb(cell.colour >> 4);
            const bool marked = mark.shown && markLit && mark.row == row && mark.column == column;
            // The cell at row 2, column 3 starts at 1 * 16 * 640 + 2 * 8 = 10256.
            std::uint32_t* top =
                pixels + (row - 1) * CELL_HEIGHT * SCREEN_WIDTH + (column - 1) * CELL_WIDTH;
            for (int y = 0; y < CELL_HEIGHT; ++y) {
                // The mark replaces the glyph's own pixels in that row, and 0xFF lights all eight.
                const unsigned bits = marked && y == CURSOR_MARK_ROW ? 0xFFu : font[cell.code][y];
                std::uint32_t* line = top + y * SCREEN_WIDTH;
                for (int x = 0; x < CELL_WIDTH; ++x) {
                    line[x] = (bits & (0x80u >> x)) != 0 ? foreground : background;
                }
            }
        }
    }
}

}  // namespace quillbrook
