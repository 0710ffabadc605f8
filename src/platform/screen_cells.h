// The 80x25 text screen as the console keeps it and the window shows it: one 8-bit character
// code and one colour per cell, rows and columns counted from 1 in the console's operations.
#pragma once

#include <array>
#include <cstdint>

namespace quillbrook {

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLUMNS = 80;

// Light grey on black, colour 7 of the 16-colour text palette (red, green and blue 0xAA).
inline constexpr std::uint8_t TEXT_COLOUR = 0x07;
inline constexpr std::uint32_t TEXT_RGB = 0xAAAAAA;
inline constexpr std::uint8_t BLANK_CODE = 32;

struct Cell {
    std::uint8_t code = BLANK_CODE;
    std::uint8_t colour = TEXT_COLOUR;
    bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<Cell, SCREEN_ROWS * SCREEN_COLUMNS>;

inline Cell& cellAt(ScreenCells& cells, int row, int column) {
    return cells[(row - 1) * SCREEN_COLUMNS + (column - 1)];
}
inline const Cell& cellAt(const ScreenCells& cells, int row, int column) {
    return cells[(row - 1) * SCREEN_COLUMNS + (column - 1)];
}

// What the window shows besides the cells: where the cursor stands and whether the cursor
// mark (a blinking underline) is shown there.
struct CursorMark {
    int row = 1;
    int column = 1;
    bool shown = false;
    bool operator==(const CursorMark&) const = default;
};

}  // namespace quillbrook
