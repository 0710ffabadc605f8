#include "operand.h"

#include "binary_operator.h"
#include "context.h"
#include "diagnostics.h"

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

// The fast path's reading: a pointer into the line, never read at or past end.
inline const char* skipBlanks(const char* p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
    return p;
}
inline bool endsOperand(const char* p, const char* end) { return p >= end || *p == ';'; }
inline bool isAt(const char* p, const char* end, char c) { return p < end && *p == c; }

// The helpers below take the cursor by value and hand back where they stopped, so that the
// cursor of readCommonOperand never has its address taken and stays in a register.

// A number as Scanner::commonNumber reads it: the position after it, or nullptr.
inline const char* commonNumber(std::string_view text, const char* p, std::int32_t& value) {
    Scanner s(text);
    s.setPosition(static_cast<std::size_t>(p - text.data()));
    if (!s.commonNumber(value)) return nullptr;
    return text.data() + s.position();
}

// A letter read at a position, and the position after what was read.
struct LetterAt {
    char letter;  // 0 when none
    const char* next;
};

// The letter X or Y (either case) as a whole name: 'X', 'Y' or 0 (next is then p).
inline LetterAt indexLetter(const char* p, const char* end) {
    if (p >= end) return {0, p};
    char c = static_cast<char>(*p & ~0x20);
    if ((c != 'X' && c != 'Y') || (p + 1 < end && isNameChar(p[1]))) return {0, p};
    return {c, p + 1};
}

// Reads ",X" or ",Y" and the blanks after it: the letter, or 0.
inline LetterAt indexSuffixAt(const char* p, const char* end) {
    if (!isAt(p, end, ',')) return {0, p};
    LetterAt index = indexLetter(skipBlanks(p + 1, end), end);
    index.next = skipBlanks(index.next, end);
    return index;
}

}  // namespace

bool readCommonOperand(Scanner& s, Context& ctx, const Instruction& instruction, Operand& operand) {
    const std::string_view text = s.text();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = skipBlanks(begin + s.position(), end);
    operand = Operand{};
    if (endsOperand(p, end)) {  // no operand
        s.setPosition(static_cast<std::size_t>(p - begin));
        return true;
    }
    const bool hash = *p == '#', paren = *p == '(';
    operand.exprStart = static_cast<std::size_t>(p + (hash || paren) - begin);

    // The value, as ExpressionParser::parse reads it, up to the blanks after it. Blanks may
    // follow only a '#' or '(': p stands on the value otherwise.
    if (hash || paren) p = skipBlanks(p + 1, end);
    char byteOperator = 0;
    if (isAt(p, end, '<') || isAt(p, end, '>')) {
        byteOperator = *p;
        p = skipBlanks(p + 1, end);
    }
    std::string_view nameText;  // its head and hash worked out only once the shape is known
    const bool named = p < end && isNameStart(*p);
    std::int32_t number = 0;
    if (named) {
        const char* start = p++;
        while (p < end && isNameChar(*p)) ++p;
        nameText = std::string_view(start, static_cast<std::size_t>(p - start));
        if (isAt(p, end, ':')) return false;  // "jmp skip:"
    } else if ((p = commonNumber(text, p, number)) == nullptr) {
        return false;
    }
    p = skipBlanks(p, end);
    char offsetOperator = 0;
    std::int32_t offset = 0;
    if (isAt(p, end, '+') || isAt(p, end, '-')) {
        offsetOperator = *p;
        p = skipBlanks(p + 1, end);
        if ((p = commonNumber(text, p, offset)) == nullptr) return false;
        p = skipBlanks(p, end);
    }
    if (p < end && hasClass(*p, CHAR_BINARY)) return false;
    operand.exprEnd = static_cast<std::size_t>(p - begin);

    // The syntax around it.
    OperandSyntax syntax = OperandSyntax::None;
    if (hash) {
        if (endsOperand(p, end)) syntax = OperandSyntax::Immediate;
    } else if (!paren) {
        if (named && nameText.size() == 1 && (nameText[0] & ~0x20) == 'A' && byteOperator == 0 &&
            instruction.has(Mode::Accumulator)) {
            // "ASL A" is the accumulator; "ASL A+1" the symbol A, which parseOperand reads.
            if (offsetOperator != 0 || !endsOperand(p, end)) return false;
            s.setPosition(static_cast<std::size_t>(p - begin));
            operand.syntax = OperandSyntax::Accumulator;
            return true;
        }
        if (endsOperand(p, end)) {
            syntax = OperandSyntax::Direct;
        } else {
            const LetterAt index = indexSuffixAt(p, end);
            p = index.next;
            if (index.letter != 0 && endsOperand(p, end)) {
                syntax = index.letter == 'X' ? OperandSyntax::DirectX : OperandSyntax::DirectY;
            }
        }
    } else if (isAt(p, end, ',')) {  // (value,X)
        const LetterAt index = indexLetter(skipBlanks(p + 1, end), end);
        if (index.letter == 'X') {
            p = skipBlanks(index.next, end);
            if (isAt(p, end, ')')) {
                p = skipBlanks(p + 1, end);
                if (endsOperand(p, end) && instruction.has(Mode::IndirectX)) {
                    syntax = OperandSyntax::IndirectX;
                }
            }
        }
    } else if (isAt(p, end, ')')) {  // (value) or (value),Y
        p = skipBlanks(p + 1, end);
        if (endsOperand(p, end)) {
            if (instruction.has(Mode::Indirect)) syntax = OperandSyntax::Indirect;
        } else {
            const LetterAt index = indexSuffixAt(p, end);
            p = index.next;
            if (index.letter == 'Y' && endsOperand(p, end) && instruction.has(Mode::IndirectY)) {
                syntax = OperandSyntax::IndirectY;
            }
        }
    }
    if (syntax == OperandSyntax::None) return false;

    Value v{number, true};
    if (named) {
        const SymbolName name(nameText, begin);
        v = ctx.symbolValue(name);
        ctx.parser.noteValueOfName(name, v);
    } else {
        ctx.parser.noteNumber();
    }
    if ((byteOperator | offsetOperator) != 0) {  // most operands have neither
        if (byteOperator == '<') v.number = v.number & 0xFF;
        if (byteOperator == '>') v.number = (v.number >> 8) & 0xFF;
        if (offsetOperator == '+') v.number = wrap(bits(v.number) + bits(offset));
        if (offsetOperator == '-') v.number = wrap(bits(v.number) - bits(offset));
    }
    operand.syntax = syntax;
    operand.value = v;
    operand.hash = hash;
    s.setPosition(static_cast<std::size_t>(p - begin));
    return true;
}

OperandStatus parseOperand(Scanner& s, ExpressionParser& parser, const Instruction& instruction,
                           Operand& operand, const char*& message) {
    operand = Operand{};
    if (s.atEnd()) return OperandStatus::Ok;
    std::size_t start = s.position();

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
        operand.syntax = OperandSyntax::Direct;  // "#name,x": asm6 drops the '#'
        return indexSuffix(s, operand, message);
    }

    if (s.peek() == '(') {
        s.advance();
        Value inner;
        operand.exprStart = s.position();
        if (parser.parse(s, inner)) {
            operand.exprEnd = s.position();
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
                if (s.atEnd() && instruction.has(Mode::Indirect)) {
                    operand.syntax = OperandSyntax::Indirect;
                    operand.value = inner;
                    return OperandStatus::Ok;
                }
                std::size_t afterParen = s.position();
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
