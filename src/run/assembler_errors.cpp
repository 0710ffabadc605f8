/*
 * Cuts the assembler's error output into a few rows of 8-bit codes, ready for the console to
 * print.
 */
#include "run/assembler_errors.h"

#include "platform/cp437.h"
#include "platform/screen_cells.h"

namespace quillbrook {

std::vector<std::string> assemblerErrorLines(std::string_view errorOutput) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < errorOutput.size() && lines.size() < ERROR_LINES_SHOWN) {
        std::size_t end = errorOutput.find('\n', start);
        if (end == std::string_view::npos) end = errorOutput.size();
        std::string_view line = errorOutput.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string codes = utf8ToCp437(line);
        // Cut after the conversion, because one character may take several UTF-8 bytes but only
        // one column.
        if (codes.size() > SCREEN_COLUMNS) codes.resize(SCREEN_COLUMNS);
        lines.push_back(std::move(codes));
        // Without a last line feed this passes the end and stops the loop.
        start = end + 1;
    }
    return lines;
}

}  // namespace quillbrook
