#include "platform/screen_dump.h"

#include "platform/cp437.h"

namespace quillbrook {

namespace {
// Code 0 shows as a blank too, so it is trimmed like one.
bool isBlank(const Cell& cell) { return cell.code == BLANK_CODE || cell.code == 0; }

std::string formatRows(const ScreenCells& cells, int lastRow, bool fromFirstText) {
    std::string out;
    std::size_t keptLength = 0;  // out up to the last row that had text
    bool begun = !fromFirstText;
    for (int row = 1; row <= lastRow && row <= SCREEN_ROWS; ++row) {
        int end = SCREEN_COLUMNS;
        while (end > 0 && isBlank(cellAt(cells, row, end))) --end;
        if (end == 0 && !begun) continue;
        begun = true;
        for (int column = 1; column <= end; ++column) {
            appendUtf8(out, cp437ToUnicode(cellAt(cells, row, column).code));
        }
        out += '\n';
        if (end > 0) keptLength = out.size();
    }
    out.resize(keptLength);
    return out;
}

}  // namespace

std::string formatScreenDump(const ScreenCells& cells) {
    return formatRows(cells, SCREEN_ROWS, false);
}

std::string formatScrollback(const ScreenCells& cells, int lastRow) {
    return formatRows(cells, lastRow, true);
}

}  // namespace quillbrook
