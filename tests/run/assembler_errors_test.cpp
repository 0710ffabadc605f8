/*
 * Checks assemblerErrorLines, which turns an assembler's UTF-8 error output into at most eight
 * lines of at most 80 single-byte characters. Each row gives an input and the lines expected from
 * it, and one loop compares them with the row's name in the trace.
 */
#include "run/assembler_errors.h"

#include <gtest/gtest.h>

namespace quillbrook {
namespace {

std::string repeat(char c, std::size_t count) { return std::string(count, c); }

TEST(AssemblerErrorLines, FirstEightLinesEachCutToOneRow) {
    struct Row {
        std::string name;
        std::string errorOutput;
        std::vector<std::string> lines;
    };
    // 90 characters in 180 bytes: the cut counts characters, so 80 remain, each now the one byte
    // 0x82.
    std::string ninetyAcute;
    for (int i = 0; i < 90; ++i) ninetyAcute += "\xC3\xA9";
    std::string ten;
    for (int i = 1; i <= 10; ++i) ten += "game.asm:" + std::to_string(i) + ": error: x\n";
    const Row rows[] = {
        {"nothing", "", {}},
        {"two errors",
         "game.asm:7: error: undefined symbol 'nowhere'\n"
         "game.asm:8: error: undefined symbol 'elsewhere'\n",
         {"game.asm:7: error: undefined symbol 'nowhere'",
          "game.asm:8: error: undefined symbol 'elsewhere'"}},
        {"no final line end", "one\ntwo", {"one", "two"}},
        {"carriage returns", "one\r\ntwo\r\n", {"one", "two"}},
        {"a lone carriage return stays", "a\rb\n", {"a\rb"}},
        {"empty lines count", "\n\nthird\n", {"", "", "third"}},
        {"ten lines",
         ten,
         {"game.asm:1: error: x", "game.asm:2: error: x", "game.asm:3: error: x",
          "game.asm:4: error: x", "game.asm:5: error: x", "game.asm:6: error: x",
          "game.asm:7: error: x", "game.asm:8: error: x"}},
        {"80 columns", repeat('a', 80) + "\n", {repeat('a', 80)}},
        {"81 columns", repeat('b', 81) + "\n", {repeat('b', 80)}},
        {"a long line", repeat('c', 300), {repeat('c', 80)}},
        {"control codes",
         std::string("\a\b\t\x0b\x0c\x1b[0m\x7f", 10),
         {std::string("\a\b\t\x0b\x0c\x1b[0m\x7f", 10)}},
        {"code page 437 letters", "caf\xC3\xA9 \xC3\x87\xE2\x96\x91\n", {"caf\x82 \x80\xB0"}},
        {"a picture becomes its code", "\xE2\x99\xAA\xE2\x98\xBA\n", {"\x0d\x01"}},
        {"no code page 437 glyph", "\xE2\x82\xAC\xF0\x9F\x98\x80\xE4\xB8\xAD\n", {"???"}},
        {"no UTF-8", "\xFF\xC3(\x80\n", {"\xFF\xC3(\x80"}},
        {"cut in a character", "ab\xE2\x82", {"ab\xE2\x82"}},
        {"a character is one column whatever its bytes", ninetyAcute, {repeat('\x82', 80)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(assemblerErrorLines(row.errorOutput), row.lines);
    }
}

}  // namespace
}  // namespace quillbrook
