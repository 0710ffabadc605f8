#include "expression.h"

#include "assembly_limits.h"
#include "binary_operator.h"
#include "diagnostics.h"

namespace asm6 {

namespace {

struct OperatorToken {
    BinaryOperator op = BinaryOperator::None;
    int precedence = 0;  // higher binds tighter; 0 ends the expression
    int length = 0;
};

constexpr int ADDITIVE_PRECEDENCE = 9;

// Whether the character c at the cursor starts a number: a digit, "$" before a hex digit,
// "%" before a binary one.
[[gnu::always_inline]] inline bool startsNumber(const Scanner& s, char c) {
    if (isDigit(c)) return true;
    if (c == '$') return isHexDigit(s.peekAt(1));
    return c == '%' && (s.peekAt(1) == '0' || s.peekAt(1) == '1');
}

// The binary operator spelled by the next two characters, if any. Which operator a spelling
// means never depends on the level being parsed: "<>" is always "not equal", "<<" a shift.
OperatorToken operatorAt(char c, char d) {
    using B = BinaryOperator;
    switch (c) {
        case '|':
            return d == '|' ? OperatorToken{B::LogicalOr, 1, 2} : OperatorToken{B::BitOr, 3, 1};
        case '&':
            return d == '&' ? OperatorToken{B::LogicalAnd, 2, 2} : OperatorToken{B::BitAnd, 5, 1};
        case '^':
            return {B::BitXor, 4, 1};
        case '=':
            return {B::Equal, 6, d == '=' ? 2 : 1};
        case '!':
            return d == '=' ? OperatorToken{B::NotEqual, 6, 2} : OperatorToken{};
        case '<':
            if (d == '<') return {B::ShiftLeft, 8, 2};
            if (d == '>') return {B::NotEqual, 6, 2};
            return d == '=' ? OperatorToken{B::LessOrEqual, 7, 2} : OperatorToken{B::Less, 7, 1};
        case '>':
            if (d == '>') return {B::ShiftRight, 8, 2};
            return d == '=' ? OperatorToken{B::GreaterOrEqual, 7, 2}
                            : OperatorToken{B::Greater, 7, 1};
        case '+':
            return {B::Add, ADDITIVE_PRECEDENCE, 1};
        case '-':
            return {B::Subtract, ADDITIVE_PRECEDENCE, 1};
        case '*':
            return {B::Multiply, 10, 1};
        case '/':
            return {B::Divide, 10, 1};
        case '%':
            return {B::Modulo, 10, 1};
        default:
            return {};
    }
}

}  // namespace

bool ExpressionParser::parse(Scanner& scanner, Value& result) {
    s_ = &scanner;
    depth_ = 0;
    error_ = ExpressionError::None;
    message_.clear();
    firstUnknown_ = {};  // a name from an earlier line would point into text that is gone
    result = Value{};
    return operand(result, 1);
}

bool ExpressionParser::parseAdditiveTail(Scanner& scanner, Value& value) {
    s_ = &scanner;
    depth_ = 0;
    error_ = ExpressionError::None;
    message_.clear();
    firstUnknown_ = {};
    return binaryTail(value, ADDITIVE_PRECEDENCE);
}

bool ExpressionParser::fail(std::string message) {
    if (error_ == ExpressionError::None) {
        error_ = ExpressionError::Syntax;
        message_ = std::move(message);
    }
    return false;
}

[[gnu::always_inline]] inline void ExpressionParser::namedValue(Value& v) {
    SymbolName name = s_->hashedName();
    if (s_->peek() == ':') s_->advance();  // "jmp skip:"
    v = symbols_.symbol(name);
    noteUnknown(name.text, v);
}

// A unary expression. The commonest ones, a name or a number, are read here, inline in both
// callers, so that a lone operand costs no call of its own.
[[gnu::always_inline]] inline bool ExpressionParser::term(Value& v) {
    s_->skipBlanks();
    const char c = s_->peek();
    if (isNameStart(c)) {
        namedValue(v);
        return true;
    }
    if (startsNumber(*s_, c)) {
        std::int32_t n = 0;
        if (s_->commonNumber(n)) {  // read here, without the call
            v = Value{n, true};
            return true;
        }
        return numberValue(v);
    }
    // "bne -", "-1": the sign is read again after the call, so that nothing here stays alive
    // across it.
    if (c == '+' || c == '-') return namelessReference(v) || prefixed(v, s_->peek());
    return unary(v);
}

bool ExpressionParser::operand(Value& v, int minPrecedence) {
    if (!term(v)) return false;
    s_->skipBlanks();
    return !hasClass(s_->peek(), CHAR_BINARY) || binaryTail(v, minPrecedence);
}

bool ExpressionParser::binaryTail(Value& v, int minPrecedence) {
    for (;;) {
        s_->skipBlanks();
        OperatorToken t = operatorAt(s_->peek(), s_->peekAt(1));
        if (t.precedence < minPrecedence || t.op == BinaryOperator::None) return true;
        s_->advance(static_cast<std::size_t>(t.length));
        // The right operand with what binds tighter than t: all operators group to the left.
        Value r;
        if (!term(r)) return false;
        s_->skipBlanks();
        if (hasClass(s_->peek(), CHAR_BINARY) && !binaryTail(r, t.precedence + 1)) return false;
        const OperatorResult result = applyBinaryOperator(t.op, v, r);
        if (result.error != OperatorError::None)
            return failDivision(result.error == OperatorError::ModuloByZero);
        v = result.value;
    }
}

bool ExpressionParser::failDivision(bool modulo) {
    error_ = ExpressionError::DivisionByZero;
    message_ = modulo ? "modulo by zero" : "division by zero";
    return false;
}

bool ExpressionParser::unary(Value& v) {
    s_->skipBlanks();
    // asm6 passes over a '#' before a value anywhere in an expression (".db #<(#$1234)", a
    // macro argument "#$00" used as "lda #<arg"); projects rely on it.
    while (s_->peek() == '#') {
        s_->advance();
        s_->skipBlanks();
    }
    char c = s_->peek();
    if (!hasClass(c, CHAR_UNARY)) return primary(v);
    if ((c == '+' || c == '-') && namelessReference(v)) return true;
    return prefixed(v, c);
}

// The unary operator c at the cursor and the unary expression after it.
bool ExpressionParser::prefixed(Value& v, char c) {
    if (++depth_ > MAX_EXPRESSION_DEPTH) return fail("expression nested too deeply");
    s_->advance();
    if (!unary(v)) return false;
    --depth_;
    switch (c) {
        case '-':
            v.number = wrap(0u - bits(v.number));
            break;
        case '~':
            v.number = wrap(~bits(v.number));
            break;
        case '!':
            v.number = v.number == 0 ? 1 : 0;
            break;
        case '<':
            v.number = v.number & 0xFF;
            break;
        case '>':
            v.number = (v.number >> 8) & 0xFF;
            break;
        default:
            break;
    }
    return true;
}

// A run of '+' or '-' is a nameless label when nothing but the end of the operand, a ',' or a
// ')' follows it, or when it spells a nameless label with a name ("+loop").
bool ExpressionParser::namelessReference(Value& v) {
    std::string_view text = s_->text();
    std::size_t start = s_->position();
    char c = text[start];
    std::size_t end = start + 1;  // the cursor is on the first sign
    while (end < text.size() && text[end] == c) ++end;
    std::size_t after = end;
    if (after < text.size() && isNameStart(text[after]) && text[after] != '@') {
        std::size_t nameEnd = after + 1;
        while (nameEnd < text.size() && isNameChar(text[nameEnd])) ++nameEnd;
        if (!symbols_.isNamelessSpelling(text.substr(start, nameEnd - start))) return false;
        end = nameEnd;
    } else {
        std::size_t p = after;
        while (p < text.size() && isBlank(text[p])) ++p;
        if (p < text.size() && text[p] != ',' && text[p] != ')' && text[p] != ';') return false;
    }
    const std::string_view spelling(text.data() + start, end - start);
    s_->setPosition(end);
    v = symbols_.nameless(spelling);
    noteUnknown(spelling, v);
    return true;
}

bool ExpressionParser::numberValue(Value& v) {
    std::size_t start = s_->position();
    std::int32_t n = 0;
    NumberStatus status = s_->number(n);
    if (status != NumberStatus::Ok) {
        std::string_view text = s_->text().substr(start);
        std::size_t len = 1;
        while (len < text.size() && isNameChar(text[len])) ++len;
        return fail((status == NumberStatus::TooLarge ? "number does not fit 32 bits: "
                                                      : "malformed number ") +
                    quoteSource(text.substr(0, len)));
    }
    v = Value{n, true};
    return true;
}

bool ExpressionParser::primary(Value& v) {  // unary() skipped the blanks
    char c = s_->peek();
    if (isNameStart(c)) {
        namedValue(v);
        return true;
    }
    if (c == '(') {
        if (++depth_ > MAX_EXPRESSION_DEPTH) return fail("expression nested too deeply");
        s_->advance();
        if (!operand(v, 1)) return false;
        if (!s_->accept(')')) return fail("missing ')'");
        --depth_;
        return true;
    }
    if (startsNumber(*s_, c)) return numberValue(v);
    if (c == '$') {
        s_->advance();
        v = symbols_.currentAddress();
        return true;
    }
    if (c == '\'' || c == '"') {
        if (!s_->quoted(quoteBuffer_)) return fail("missing closing quote");
        if (quoteBuffer_.size() != 1) {
            return fail(quoteBuffer_.empty() ? "empty character constant"
                                             : "a string of several characters is no value");
        }
        v = Value{static_cast<unsigned char>(quoteBuffer_[0]), true};
        return true;
    }
    if (c == '\0' || c == ';') return fail("missing value");
    return fail("unexpected " + quoteSource(s_->upcoming()) + " in expression");
}

}  // namespace asm6
