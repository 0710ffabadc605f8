/*
 * Checks the painting of character cells into a 640 by 400 picture, using a made-up font. The
 * helper painted runs paintScreen over a fresh buffer, and expectCellShows compares one cell's
 * pixels with a glyph and two colours. The tests vary the codes, the colours or the cursor mark
 * and leave the rest at its defaults, so a failure points to one of them.
 */
#include "platform/screen_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillbrook {
namespace {

// A font in which each glyph shows its code: row y of glyph c is c xor y, so that every bit
// of every row of every glyph is told apart.
struct TestFont {
    GlyphFont glyphs{};
    TestFont() {
        for (int code = 0; code < 256; ++code) {
            // y * 17 repeats y in both hex digits, so the 16 rows of a glyph all differ: row 3 of
            // 'A' is 0x41 xor 0x33 = 0x72.
            for (int y = 0; y < CELL_HEIGHT; ++y) glyphs[code][y] = (code ^ (y * 17)) & 0xFF;
        }
    }
};

std::vector<std::uint32_t> painted(const ScreenCells& cells, CursorMark mark, bool lit,
                                   const TestFont& font) {
    // The filler is none of the colours the tests expect, so a pixel that paintScreen leaves out
    // fails the comparison.
    std::vector<std::uint32_t> pixels(SCREEN_WIDTH * SCREEN_HEIGHT, 0x123456);
    paintScreen(cells, mark, lit, font.glyphs, pixels.data());
    return pixels;
}

std::uint32_t at(const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[y * SCREEN_WIDTH + x];
}

// The cell's picture as the glyph would paint it, one bit per pixel.
void expectCellShows(const std::vector<std::uint32_t>& pixels, int row, int column,
                     const unsigned char (&glyph)[CELL_HEIGHT], std::uint32_t on,
                     std::uint32_t off) {
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        for (int x = 0; x < CELL_WIDTH; ++x) {
            // Bit 7 is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
            const bool bit = (glyph[y] & (0x80 >> x)) != 0;
            // A failed ASSERT_EQ leaves just this helper, so a bad cell reports its first wrong
            // pixel and the caller goes on to the next cell.
            ASSERT_EQ(at(pixels, (column - 1) * CELL_WIDTH + x, (row - 1) * CELL_HEIGHT + y),
                      bit ? on : off)
                << "row " << row << " column " << column << " pixel " << x << "," << y;
        }
    }
}

TEST(ScreenPixels, SizeOfThePicture) {
    EXPECT_EQ(SCREEN_WIDTH, 640);
    EXPECT_EQ(SCREEN_HEIGHT, 400);
    EXPECT_EQ(CURSOR_MARK_ROW, 14);
}

TEST(ScreenPixels, TextColoursOfThePalette) {
    EXPECT_EQ(paletteRgb(TEXT_COLOUR), 0xAAAAAAu);
    EXPECT_EQ(paletteRgb(0), 0x000000u);
    EXPECT_EQ(paletteRgb(15), 0xFFFFFFu);
    EXPECT_EQ(paletteRgb(0x70), 0x000000u);  // only the low four bits
}

TEST(ScreenPixels, EveryCellFromItsGlyphInGreyOnBlack) {
    const TestFont font;
    ScreenCells cells{};
    // Every code somewhere, including the corners of the screen.
    for (int i = 0; i < SCREEN_ROWS * SCREEN_COLUMNS; ++i) {
        // 7 and 256 share no factor, so any 256 cells in sequence run through all 256 codes.
        cells[i].code = static_cast<std::uint8_t>(i * 7);
    }
    const auto pixels = painted(cells, {}, true, font);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            expectCellShows(pixels, row, column, font.glyphs[cellAt(cells, row, column).code],
                            0xAAAAAA, 0x000000);
        }
    }
}

TEST(ScreenPixels, ColoursOfACell) {
    const TestFont font;
    ScreenCells cells{};
    cellAt(cells, 3, 4) = Cell{'A', 0x1E};  // yellow on blue
    const auto pixels = painted(cells, {}, true, font);
    // The low four bits of 0x1E, 14, colour the glyph and the high ones, 1, the background; the
    // cell to the right must keep its default colours.
    expectCellShows(pixels, 3, 4, font.glyphs['A'], 0xFFFF55, 0x0000AA);
    expectCellShows(pixels, 3, 5, font.glyphs[' '], 0xAAAAAA, 0x000000);
}

TEST(ScreenPixels, CursorMarkIsTheSecondLowestRowOfItsCellWhileLit) {
    const TestFont font;
    ScreenCells cells{};
    cellAt(cells, 25, 80).code = 'x';
    struct Row {
        CursorMark mark;
        bool lit;
        bool underlined;
    };
    const Row rows[] = {
        {{25, 80, true}, true, true},
        {{25, 80, true}, false, false},
        {{25, 80, false}, true, false},
        {{1, 1, true}, true, false},  // elsewhere
    };
    for (const Row& row : rows) {
        const auto pixels = painted(cells, row.mark, row.lit, font);
        unsigned char expected[CELL_HEIGHT];
        for (int y = 0; y < CELL_HEIGHT; ++y) expected[y] = font.glyphs['x'][y];
        // The mark sets all eight pixels of its row in the cell's text colour; the other 15 rows
        // still show the glyph.
        if (row.underlined) expected[CURSOR_MARK_ROW] = 0xFF;
        expectCellShows(pixels, 25, 80, expected, 0xAAAAAA, 0x000000);
        if (row.mark.row == 1 && row.mark.shown && row.lit) {
            unsigned char blank[CELL_HEIGHT];
            for (int y = 0; y < CELL_HEIGHT; ++y) blank[y] = font.glyphs[' '][y];
            blank[CURSOR_MARK_ROW] = 0xFF;
            expectCellShows(pixels, 1, 1, blank, 0xAAAAAA, 0x000000);
        }
    }
}

}  // namespace
}  // namespace quillbrook
