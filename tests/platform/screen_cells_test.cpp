/*
 * Pins down the grid, 25 rows of 80 cells stored row after row, and the contents of a default
 * cell.
 */
#include "platform/screen_cells.h"

#include <gtest/gtest.h>

namespace quillbrook {
namespace {

TEST(ScreenCellsTest, TheScreenIs80By25CellsRowByRow) {
    EXPECT_EQ(SCREEN_COLUMNS, 80);
    EXPECT_EQ(SCREEN_ROWS, 25);
    ScreenCells cells{};
    EXPECT_EQ(cells.size(), 2000u);
    EXPECT_EQ(&cellAt(cells, 1, 1), &cells[0]);
    EXPECT_EQ(&cellAt(cells, 1, 80), &cells[79]);
    // Rows and columns count from 1, so row 2, column 1 is index (2 - 1) * 80 + 0 = 80.
    EXPECT_EQ(&cellAt(cells, 2, 1), &cells[80]);
    EXPECT_EQ(&cellAt(cells, 25, 80), &cells[1999]);
}

TEST(ScreenCellsTest, ABlankCellIsASpaceInLightGreyOnBlack) {
    EXPECT_EQ(Cell{}.code, 32);
    EXPECT_EQ(Cell{}.colour, 0x07);
    EXPECT_EQ(TEXT_RGB, 0xAAAAAAu);
}

}  // namespace
}  // namespace quillbrook
