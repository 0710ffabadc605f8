/*
 * Works out which addressing syntax an operand is written in and reads its value. parseOperand()
 * tries the special forms first, a lone A, '#' and '(', and goes back to the start when a form
 * does not fit, so that the plain expression at the end gets the same text afresh. Ok does not
 * promise that the whole line was used: text left after an expression, other than a comma, is not
 * reported here.
 */
#include "operand.h"

namespace asm6 {

namespace {

// After an expression, which ends after its blanks: nothing, or ",X" / ",Y".
inline OperandStatus indexSuffix(Scanner& s, Operand& operand, const char*& message) {
    if (!s.acceptHere(',')) return OperandStatus::Ok;
    if (s.acceptLetter('X')) {
        operand.syntax = OperandSyntax::DirectX;
    } else if (s.acceptLetter('Y')) {
        operand.syntax = OperandSyntax::DirectY;
    } else {
        message = "expected X or Y after ','";
        return OperandStatus::Malformed;
    }
    return OperandStatus::Ok;
}

}  // namespace

OperandStatus parseOperand(Scanner& s, ExpressionParser& parser, const Instruction& instruction,
                           Operand& operand, const char*& message) {
    operand = Operand{};
    if (s.atEnd()) return OperandStatus::Ok;
    std::size_t start = s.position();

    // An A with more after it, as in "ASL A+1", is read again as an expression.
    if (instruction.has(Mode::Accumulator) && s.acceptLetter('A')) {
        if (s.atEnd()) {
            operand.syntax = OperandSyntax::Accumulator;
            return OperandStatus::Ok;
        }
        s.setPosition(start);
    }

    if (s.peek() == '#') {  // atEnd() skipped the blanks
        s.advance();
        operand.syntax = OperandSyntax::Immediate;
        operand.hash = true;
        operand.exprStart = s.position();
        if (!parser.parse(s, operand.value)) return OperandStatus::ExpressionFailed;
        operand.exprEnd = s.position();
        if (s.atEnd() || s.peek() != ',') return OperandStatus::Ok;
        // Provisional: the comma just seen makes indexSuffix() turn this into DirectX or DirectY,
        // or report Malformed.
        operand.syntax = OperandSyntax::Direct;  // "#name,x": asm6 drops the '#'
        return indexSuffix(s, operand, message);
    }

    if (s.peek() == '(') {
        s.advance();
        Value inner;
        operand.exprStart = s.position();
        if (parser.parse(s, inner)) {
            operand.exprEnd = s.position();
            // A comma inside the parentheses settles the form: grouping has none, so there is no
            // second reading.
            if (s.accept(',')) {
                if (s.acceptLetter('X') && s.accept(')') && s.atEnd()) {
                    operand.syntax = OperandSyntax::IndirectX;
                    operand.value = inner;
                    return OperandStatus::Ok;
                }
                message = "expected (address,X)";
                return OperandStatus::Malformed;
            }
            if (s.accept(')')) {
                // "JMP ($1234)" is indirect, while "LDA ($12)" falls through and becomes Direct.
                if (s.atEnd() && instruction.has(Mode::Indirect)) {
                    operand.syntax = OperandSyntax::Indirect;
                    operand.value = inner;
                    return OperandStatus::Ok;
                }
                std::size_t afterParen = s.position();
                // "LDA ($10),Y" is accepted here. LDX has no such mode, so "LDX ($10),Y" is read
                // again and ends as DirectY.
                if (s.accept(',') && s.acceptLetter('Y') && s.atEnd() &&
                    instruction.has(Mode::IndirectY)) {
                    operand.syntax = OperandSyntax::IndirectY;
                    operand.value = inner;
                    return OperandStatus::Ok;
                }
                s.setPosition(afterParen);
            }
        }
        // Not an indirect form: the parentheses only group; read it all again as one value.
        s.setPosition(start);
    }

    operand.syntax = OperandSyntax::Direct;
    operand.exprStart = s.position();
    if (!parser.parse(s, operand.value)) return OperandStatus::ExpressionFailed;
    operand.exprEnd = s.position();
    return indexSuffix(s, operand, message);
}

}  // namespace asm6
