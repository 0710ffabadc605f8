// Assembles one instruction: picks the addressing mode from the operand's syntax, the
// mnemonic's row and the value, checks the value's range and emits the bytes.
//
// Zero page or absolute: zero page when the value is known in this pass and lies in 0..255.
// An instruction whose operand was unknown (or did not fit) once stays absolute in every later
// pass, so instructions only ever grow and the passes settle.
#pragma once

#include "opcode_table.h"
#include "scanner.h"

namespace asm6 {

class Context;

// Out of line: the pass loop's budget for inlining is spent on its other helpers.
[[gnu::noinline]] void encodeInstruction(Context& ctx, const Instruction& instruction, Scanner& s);

// "$1F" for values 0 and up, "-5" below; for messages.
std::string describeValue(std::int32_t value);

}  // namespace asm6
