// The ranges a value must lie in to be stored in a byte or a word: signed or unsigned, so that
// -1 and 255 both give $FF. One home for them, so that every data item, fill value, immediate
// operand and fixup agrees on what fits.
#pragma once

#include <cstdint>

namespace asm6 {

constexpr bool fitsByte(std::int64_t n) { return n >= -128 && n <= 255; }
constexpr bool fitsWord(std::int64_t n) { return n >= -32768 && n <= 65535; }
// A branch's offset from the end of the branch instruction.
constexpr bool fitsBranchOffset(std::int64_t n) { return n >= -128 && n <= 127; }

}  // namespace asm6
