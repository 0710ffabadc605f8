#include "expression.h"

#include "assembly_limits.h"
#include "diagnostics.h"

namespace asm6 {

namespace {

// Arithmetic wraps at 32 bits, as the target machine's tools expect; done on unsigned values to
// stay clear of undefined behaviour.
std::int32_t wrap(std::uint32_t u) { return static_cast<std::int32_t>(u); }
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

Value combine(const Value& a, const Value& b, std::int32_t number) {
    return Value{number, a.known && b.known};
}

std::int32_t shiftLeft(std::int32_t a, std::int32_t n) {
    if (n < 0 || n > 31) return 0;
    return wrap(bits(a) << n);
}

std::int32_t shiftRight(std::int32_t a, std::int32_t n) {
    if (n < 0 || n > 31) return a < 0 ? -1 : 0;
    return a >> n;
}

}  // namespace

bool ExpressionParser::parse(Scanner& scanner, Value& result) {
    s_ = &scanner;
    depth_ = 0;
    error_ = ExpressionError::None;
    message_.clear();
    firstUnknown_ = {};  // a name from an earlier line would point into text that is gone
    result = Value{};
    return logicalOr(result);
}

bool ExpressionParser::parseAdditiveTail(Scanner& scanner, Value& value) {
    s_ = &scanner;
    depth_ = 0;
    error_ = ExpressionError::None;
    message_.clear();
    firstUnknown_ = {};
    return additiveTail(value);
}

bool ExpressionParser::fail(std::string message) {
    if (error_ == ExpressionError::None) {
        error_ = ExpressionError::Syntax;
        message_ = std::move(message);
    }
    return false;
}

void ExpressionParser::noteUnknown(std::string_view name, const Value& v) {
    if (!v.known && firstUnknown_.empty()) firstUnknown_ = name;
}

bool ExpressionParser::logicalOr(Value& v) {
    if (!logicalAnd(v)) return false;
    for (;;) {
        s_->skipBlanks();
        if (!(s_->peek() == '|' && s_->peekAt(1) == '|')) return true;
        s_->advance(2);
        Value r;
        if (!logicalAnd(r)) return false;
        v = combine(v, r, (v.number != 0 || r.number != 0) ? 1 : 0);
    }
}

bool ExpressionParser::logicalAnd(Value& v) {
    if (!bitOr(v)) return false;
    for (;;) {
        s_->skipBlanks();
        if (!(s_->peek() == '&' && s_->peekAt(1) == '&')) return true;
        s_->advance(2);
        Value r;
        if (!bitOr(r)) return false;
        v = combine(v, r, (v.number != 0 && r.number != 0) ? 1 : 0);
    }
}

bool ExpressionParser::bitOr(Value& v) {
    if (!bitXor(v)) return false;
    for (;;) {
        s_->skipBlanks();
        if (!(s_->peek() == '|' && s_->peekAt(1) != '|')) return true;
        s_->advance();
        Value r;
        if (!bitXor(r)) return false;
        v = combine(v, r, wrap(bits(v.number) | bits(r.number)));
    }
}

bool ExpressionParser::bitXor(Value& v) {
    if (!bitAnd(v)) return false;
    for (;;) {
        s_->skipBlanks();
        if (s_->peek() != '^') return true;
        s_->advance();
        Value r;
        if (!bitAnd(r)) return false;
        v = combine(v, r, wrap(bits(v.number) ^ bits(r.number)));
    }
}

bool ExpressionParser::bitAnd(Value& v) {
    if (!equality(v)) return false;
    for (;;) {
        s_->skipBlanks();
        if (!(s_->peek() == '&' && s_->peekAt(1) != '&')) return true;
        s_->advance();
        Value r;
        if (!equality(r)) return false;
        v = combine(v, r, wrap(bits(v.number) & bits(r.number)));
    }
}

bool ExpressionParser::equality(Value& v) {
    if (!relational(v)) return false;
    for (;;) {
        s_->skipBlanks();
        char c = s_->peek(), d = s_->peekAt(1);
        bool equal;
        if (c == '=' && d == '=') {
            equal = true;
            s_->advance(2);
        } else if (c == '=') {
            equal = true;
            s_->advance(1);
        } else if ((c == '!' && d == '=') || (c == '<' && d == '>')) {
            equal = false;
            s_->advance(2);
        } else {
            return true;
        }
        Value r;
        if (!relational(r)) return false;
        v = combine(v, r, ((v.number == r.number) == equal) ? 1 : 0);
    }
}

bool ExpressionParser::relational(Value& v) {
    if (!shift(v)) return false;
    for (;;) {
        s_->skipBlanks();
        char c = s_->peek(), d = s_->peekAt(1);
        if (c != '<' && c != '>') return true;
        if (d == c || (c == '<' && d == '>')) return true;  // shift or "<>"
        bool orEqual = d == '=';
        s_->advance(orEqual ? 2 : 1);
        Value r;
        if (!shift(r)) return false;
        bool holds = c == '<' ? (orEqual ? v.number <= r.number : v.number < r.number)
                              : (orEqual ? v.number >= r.number : v.number > r.number);
        v = combine(v, r, holds ? 1 : 0);
    }
}

bool ExpressionParser::shift(Value& v) {
    if (!additive(v)) return false;
    for (;;) {
        s_->skipBlanks();
        char c = s_->peek();
        if (!((c == '<' || c == '>') && s_->peekAt(1) == c)) return true;
        s_->advance(2);
        Value r;
        if (!additive(r)) return false;
        v = combine(v, r,
                    c == '<' ? shiftLeft(v.number, r.number) : shiftRight(v.number, r.number));
    }
}

bool ExpressionParser::additive(Value& v) { return multiplicative(v) && additiveTail(v); }

bool ExpressionParser::additiveTail(Value& v) {
    for (;;) {
        s_->skipBlanks();
        char c = s_->peek();
        if (c != '+' && c != '-') return true;
        s_->advance();
        Value r;
        if (!multiplicative(r)) return false;
        v = combine(v, r,
                    c == '+' ? wrap(bits(v.number) + bits(r.number))
                             : wrap(bits(v.number) - bits(r.number)));
    }
}

bool ExpressionParser::multiplicative(Value& v) {
    if (!unary(v)) return false;
    for (;;) {
        s_->skipBlanks();
        char c = s_->peek();
        if (c != '*' && c != '/' && c != '%') return true;
        s_->advance();
        Value r;
        if (!unary(r)) return false;
        if (c == '*') {
            v = combine(v, r, wrap(bits(v.number) * bits(r.number)));
            continue;
        }
        if (r.known && r.number == 0) {
            if (!v.known) {  // the whole value is still open; a later pass decides
                v = combine(v, r, 0);
                continue;
            }
            error_ = ExpressionError::DivisionByZero;
            message_ = c == '/' ? "division by zero" : "modulo by zero";
            return false;
        }
        std::int32_t q;
        if (r.number == 0 || (v.number == INT32_MIN && r.number == -1)) {
            q = c == '/' ? v.number : 0;  // unknown divisor, or the one quotient that overflows
        } else {
            q = c == '/' ? v.number / r.number : v.number % r.number;
        }
        v = combine(v, r, q);
    }
}

bool ExpressionParser::unary(Value& v) {
    s_->skipBlanks();
    char c = s_->peek();
    if (c != '+' && c != '-' && c != '~' && c != '!' && c != '<' && c != '>') return primary(v);
    if ((c == '+' || c == '-') && namelessReference(v)) return true;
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
    std::size_t end = start;
    while (end < text.size() && text[end] == c) ++end;
    std::size_t after = end;
    if (after < text.size() && isNameStart(text[after]) && text[after] != '@') {
        std::size_t nameEnd = after + 1;
        while (nameEnd < text.size() && isNameChar(text[nameEnd])) ++nameEnd;
        std::string_view spelling = text.substr(start, nameEnd - start);
        if (!symbols_.isNamelessSpelling(spelling)) return false;
        end = nameEnd;
    } else {
        std::size_t p = after;
        while (p < text.size() && isBlank(text[p])) ++p;
        if (p < text.size() && text[p] != ',' && text[p] != ')' && text[p] != ';') return false;
    }
    std::string_view spelling = text.substr(start, end - start);
    s_->setPosition(end);
    v = symbols_.nameless(spelling);
    noteUnknown(spelling, v);
    return true;
}

bool ExpressionParser::primary(Value& v) {
    s_->skipBlanks();
    char c = s_->peek();
    if (c == '(') {
        if (++depth_ > MAX_EXPRESSION_DEPTH) return fail("expression nested too deeply");
        s_->advance();
        if (!logicalOr(v)) return false;
        if (!s_->accept(')')) return fail("missing ')'");
        --depth_;
        return true;
    }
    if (isDigit(c) || (c == '$' && isHexDigit(s_->peekAt(1))) ||
        (c == '%' && (s_->peekAt(1) == '0' || s_->peekAt(1) == '1'))) {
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
    if (isNameStart(c)) {
        std::string_view name = s_->name();
        v = symbols_.symbol(name);
        noteUnknown(name, v);
        return true;
    }
    if (c == '\0' || c == ';') return fail("missing value");
    return fail("unexpected " + quoteSource(s_->upcoming()) + " in expression");
}

}  // namespace asm6
