#include "platform/screen_dump.h"

#include "platform/cp437.h"

namespace quillbrook {

namespace {
// Code 0 shows as a blank too, so it is trimmed like one.
bool isBlank(const Cell& cell) { return cell.code == BLANK_CODE || cell.code == 0; }
}  // namespace

std::string formatScreenDump(const ScreenCells& cells) {
    std::string out;
    std::size_t keptLength = 0;  // out up to the last row that had text
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        int end = SCREEN_COLUMNS;
        while (end > 0 && isBlank(cellAt(cells, row, end))) --end;
        for (int column = 1; column <= end; ++column) {
            appendUtf8(out, cp437ToUnicode(cellAt(cells, row, column).code));
        }
        out += '\n';
        if (end > 0) keptLength = out.size();
    }
    out.resize(keptLength);
    return out;
}

}  // namespace quillbrook
