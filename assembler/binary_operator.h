// The binary operators of expressions as pure functions of two values: no parsing, no state.
// Arithmetic wraps at 32 bits, as the target machine's tools expect; unknown values flow
// through every operator.
#pragma once

#include <cstdint>

#include "expression.h"

namespace asm6 {

enum class BinaryOperator : std::uint8_t {
    None,
    LogicalOr,
    LogicalAnd,
    BitOr,
    BitXor,
    BitAnd,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    ShiftLeft,
    ShiftRight,
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
};

enum class OperatorError : std::uint8_t { None, DivisionByZero, ModuloByZero };

struct OperatorResult {
    Value value;  // meaningless when error is not None
    OperatorError error = OperatorError::None;
};

// a op b. Dividing a known value by a known 0 is an error; by an unknown 0 (a later pass
// decides) or of an unknown value it gives 0, with the result unknown.
OperatorResult applyBinaryOperator(BinaryOperator op, const Value& a, const Value& b);

// The wrapping is done on unsigned values to stay clear of undefined behaviour.
constexpr std::int32_t wrap(std::uint32_t u) { return static_cast<std::int32_t>(u); }
constexpr std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace asm6
