// The operand of an instruction: which addressing syntax it is written in and its value. The
// syntax narrows the modes the instruction may take; the instruction's own row and the value
// then pick one (see instruction_encoder.h).
#pragma once

#include <string>

#include "expression.h"
#include "opcode_table.h"
#include "scanner.h"

namespace asm6 {

enum class OperandSyntax {
    None,         // nothing: implied, or accumulator for ASL/LSR/ROL/ROR
    Accumulator,  // A
    Immediate,    // #expr
    Direct,       // expr: zero page, absolute or relative
    DirectX,      // expr,X
    DirectY,      // expr,Y
    Indirect,     // (expr)
    IndirectX,    // (expr,X)
    IndirectY,    // (expr),Y
};

struct Operand {
    OperandSyntax syntax = OperandSyntax::None;
    Value value;
    bool hash = false;  // written with '#': Immediate, or DirectX / DirectY ("#name,x")
    std::size_t exprStart = 0, exprEnd = 0;  // the value's expression in the scanned text
};

enum class OperandStatus { Ok, ExpressionFailed, Malformed };

// Reads the operand at the cursor up to the end of the line. Parentheses that fill the whole
// operand mean indirect only where the instruction has that mode; elsewhere they just group.
// On Malformed, message says why (a text that lives for good); on ExpressionFailed the parser
// says why.
OperandStatus parseOperand(Scanner& s, ExpressionParser& parser, const Instruction& instruction,
                           Operand& operand, const char*& message);

}  // namespace asm6
