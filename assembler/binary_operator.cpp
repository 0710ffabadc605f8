/*
 * Works out the number of a result apart from whether it is known, which takes two known operands.
 * applyBinaryOperator sends all but division and modulo to combineNumbers, which cannot fail, and
 * deals with the awkward divisors itself. Sums and products pass through unsigned bits and back,
 * so $7FFFFFFF + 1 gives -2147483648.
 */
#include "binary_operator.h"

#include <cstdint>

namespace asm6 {

namespace {

std::int32_t shiftLeft(std::int32_t a, std::int32_t n) {
    // C++ leaves shifts by a negative count or by 32 and more undefined, so they are answered
    // before the shift.
    if (n < 0 || n > 31) return 0;
    return wrap(bits(a) << n);
}

std::int32_t shiftRight(std::int32_t a, std::int32_t n) {
    // A count past 31 gives what single steps would end at, copies of the sign: -8 >> 1 is -4 and
    // -8 >> 40 is -1. A negative count gets the same answer.
    if (n < 0 || n > 31) return a < 0 ? -1 : 0;
    return a >> n;
}

// The number of a op b for every operator but the division ones.
std::int32_t combineNumbers(BinaryOperator op, std::int32_t a, std::int32_t b) {
    using B = BinaryOperator;
    switch (op) {
        case B::LogicalOr:
            return (a != 0 || b != 0) ? 1 : 0;
        case B::LogicalAnd:
            return (a != 0 && b != 0) ? 1 : 0;
        case B::BitOr:
            return wrap(bits(a) | bits(b));
        case B::BitXor:
            return wrap(bits(a) ^ bits(b));
        case B::BitAnd:
            return wrap(bits(a) & bits(b));
        case B::Equal:
            return a == b ? 1 : 0;
        case B::NotEqual:
            return a != b ? 1 : 0;
        case B::Less:
            return a < b ? 1 : 0;
        case B::LessOrEqual:
            return a <= b ? 1 : 0;
        case B::Greater:
            return a > b ? 1 : 0;
        case B::GreaterOrEqual:
            return a >= b ? 1 : 0;
        case B::ShiftLeft:
            return shiftLeft(a, b);
        case B::ShiftRight:
            return shiftRight(a, b);
        case B::Add:
            return wrap(bits(a) + bits(b));
        case B::Subtract:
            return wrap(bits(a) - bits(b));
        case B::Multiply:
            return wrap(bits(a) * bits(b));
        case B::Divide:
        case B::Modulo:
        case B::None:
            break;
    }
    return 0;
}

}  // namespace

OperatorResult applyBinaryOperator(BinaryOperator op, const Value& a, const Value& b) {
    const bool known = a.known && b.known;
    if (op != BinaryOperator::Divide && op != BinaryOperator::Modulo) {
        return {Value{combineNumbers(op, a.number, b.number), known}};
    }
    const bool divide = op == BinaryOperator::Divide;
    const std::int32_t x = a.number, y = b.number;
    if (b.known && y == 0) {
        if (a.known) {
            return {Value{0, true},
                    divide ? OperatorError::DivisionByZero : OperatorError::ModuloByZero};
        }
        return {Value{0, false}};  // the whole value is still open; a later pass decides
    }
    // INT32_MIN / -1 would be 2147483648, which does not fit and is undefined in C++. Wrapped to
    // 32 bits it is INT32_MIN again, so x is the quotient and 0 the remainder.
    if (y == 0 || (x == INT32_MIN && y == -1)) {
        return {Value{divide ? x : 0, known}};  // an unknown divisor, or the one overflow
    }
    // Rounds toward zero, and the remainder takes the sign of x: -7 / 2 is -3 and -7 % 2 is -1.
    return {Value{divide ? x / y : x % y, known}};
}

}  // namespace asm6
