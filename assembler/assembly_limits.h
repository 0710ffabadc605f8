// The bounds that make every input end in bounded time and memory. Passing any of them is an
// error of the source, never a crash or a hang.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asm6 {

constexpr std::size_t MAX_OUTPUT_BYTES = 16u * 1024u * 1024u;
constexpr int MAX_NESTING = 64;  // INCLUDE, macro calls and REPT blocks together
constexpr std::uint64_t MAX_LINES_PER_PASS = 10'000'000;
constexpr int MAX_IF_NESTING = 256;
constexpr std::size_t MAX_SYMBOLS = 1'000'000;
constexpr std::size_t MAX_MACROS = 100'000;
constexpr int MAX_REPORTED_ERRORS = 20;
constexpr std::size_t MAX_SOURCE_FILE_BYTES = 64u * 1024u * 1024u;
constexpr std::size_t MAX_LOADED_BINARY_BYTES = 256u * 1024u * 1024u;  // INCBIN files kept
constexpr std::uint64_t MAX_SOURCE_BYTES_PER_PASS = 1024ull * 1024u * 1024u;
// Work over all passes together, so that any input ends soon whatever it repeats or however
// many passes it takes: WORK_PER_BYTE for each byte of every line handled (after EQU and macro
// replacement) and WORK_PER_LINE for each line. A source may use WORK_BASE and
// WORK_PER_SOURCE_BYTE times the size of its own files.
constexpr std::uint64_t WORK_PER_BYTE = 2;
constexpr std::uint64_t WORK_PER_LINE = 16;
constexpr std::uint64_t WORK_PER_PASS = 256u * 1024u;
constexpr std::uint64_t WORK_BASE = 96ull * 1024u * 1024u;
constexpr std::uint64_t WORK_PER_SOURCE_BYTE = 32;
constexpr std::size_t MAX_EXPANDED_LINE_BYTES = 1024u * 1024u;  // growth by EQU or parameters
constexpr int MAX_EQU_ROUNDS = 32;
constexpr int MAX_EXPRESSION_DEPTH = 200;  // parentheses and unary operators

}  // namespace asm6
