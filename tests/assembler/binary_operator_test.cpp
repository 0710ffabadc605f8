// The binary operators alone, without parsing: every operator, at the edges of 32 bits, with
// unknown values, and division and modulo by zero as error values.
#include "binary_operator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using asm6::BinaryOperator;
using asm6::OperatorError;
using asm6::Value;
using B = BinaryOperator;

constexpr std::int32_t MIN = INT32_MIN;
constexpr std::int32_t MAX = INT32_MAX;

struct Case {
    B op;
    std::int32_t a, b;
    std::int32_t expected;
};

const Case KNOWN_CASES[] = {
    {B::LogicalOr, 0, 0, 0},
    {B::LogicalOr, 0, -5, 1},
    {B::LogicalOr, MIN, 0, 1},
    {B::LogicalAnd, 3, 0, 0},
    {B::LogicalAnd, 3, -1, 1},
    {B::LogicalAnd, MIN, MAX, 1},
    {B::BitOr, 0x0F, 0xF0, 0xFF},
    {B::BitOr, MIN, MAX, -1},
    {B::BitXor, 0xFF, 0x0F, 0xF0},
    {B::BitXor, -1, MAX, MIN},
    {B::BitAnd, 0x1234, 0xFF, 0x34},
    {B::BitAnd, MIN, -1, MIN},
    {B::Equal, 5, 5, 1},
    {B::Equal, 5, -5, 0},
    {B::NotEqual, 5, 5, 0},
    {B::NotEqual, MIN, MAX, 1},
    {B::Less, -1, 0, 1},  // signed comparisons
    {B::Less, 0, 0, 0},
    {B::Less, MIN, MAX, 1},
    {B::LessOrEqual, 0, 0, 1},
    {B::LessOrEqual, 1, 0, 0},
    {B::Greater, 0, -1, 1},
    {B::Greater, MIN, MAX, 0},
    {B::GreaterOrEqual, 7, 7, 1},
    {B::GreaterOrEqual, -8, 7, 0},
    {B::ShiftLeft, 1, 4, 16},
    {B::ShiftLeft, 1, 31, MIN},
    {B::ShiftLeft, 3, 31, MIN},  // bits shifted out are lost
    {B::ShiftLeft, 1, 32, 0},    // a count out of 0..31 shifts everything out
    {B::ShiftLeft, 1, -1, 0},
    {B::ShiftLeft, -1, 0, -1},
    {B::ShiftRight, 256, 4, 16},
    {B::ShiftRight, -256, 4, -16},  // arithmetic: the sign stays
    {B::ShiftRight, MIN, 31, -1},
    {B::ShiftRight, MAX, 31, 0},
    {B::ShiftRight, 5, 32, 0},
    {B::ShiftRight, -5, 32, -1},
    {B::ShiftRight, -5, -1, -1},
    {B::Add, 2, 3, 5},
    {B::Add, MAX, 1, MIN},  // wraps at 32 bits
    {B::Add, -1, -1, -2},
    {B::Subtract, 2, 3, -1},
    {B::Subtract, MIN, 1, MAX},
    {B::Multiply, -4, 5, -20},
    {B::Multiply, 0x10000, 0x10000, 0},
    {B::Multiply, MIN, -1, MIN},
    {B::Divide, 7, 2, 3},
    {B::Divide, -7, 2, -3},  // toward zero
    {B::Divide, 7, -2, -3},
    {B::Divide, MIN, -1, MIN},  // the one quotient that does not fit: the dividend
    {B::Divide, MIN, 1, MIN},
    {B::Modulo, 7, 3, 1},
    {B::Modulo, -7, 3, -1},  // the sign of the dividend
    {B::Modulo, 7, -3, 1},
    {B::Modulo, MIN, -1, 0},
    {B::Modulo, MAX, MIN, MAX},
};

TEST(BinaryOperator, KnownValues) {
    for (const Case& c : KNOWN_CASES) {
        const asm6::OperatorResult r = asm6::applyBinaryOperator(c.op, {c.a, true}, {c.b, true});
        EXPECT_EQ(r.error, OperatorError::None) << int(c.op) << " " << c.a << " " << c.b;
        EXPECT_EQ(r.value.number, c.expected) << int(c.op) << " " << c.a << " " << c.b;
        EXPECT_TRUE(r.value.known) << int(c.op);
    }
}

TEST(BinaryOperator, AnUnknownOperandMakesTheResultUnknown) {
    // The number is still worked out (a first pass goes on with it), but marked unknown.
    for (const Case& c : KNOWN_CASES) {
        for (const auto& [aKnown, bKnown] :
             {std::pair{false, true}, {true, false}, {false, false}}) {
            const asm6::OperatorResult r =
                asm6::applyBinaryOperator(c.op, {c.a, aKnown}, {c.b, bKnown});
            EXPECT_EQ(r.error, OperatorError::None) << int(c.op);
            EXPECT_EQ(r.value.number, c.expected) << int(c.op) << " " << c.a << " " << c.b;
            EXPECT_FALSE(r.value.known) << int(c.op);
        }
    }
}

TEST(BinaryOperator, DivisionAndModuloByZero) {
    struct ZeroCase {
        B op;
        Value a, b;
        OperatorError error;
        Value expected;  // when there is no error
    } cases[] = {
        // A known value over a known zero: an error.
        {B::Divide, {5, true}, {0, true}, OperatorError::DivisionByZero, {}},
        {B::Modulo, {5, true}, {0, true}, OperatorError::ModuloByZero, {}},
        {B::Divide, {0, true}, {0, true}, OperatorError::DivisionByZero, {}},
        {B::Modulo, {MIN, true}, {0, true}, OperatorError::ModuloByZero, {}},
        // An unknown value over a known zero: 0 and still open.
        {B::Divide, {5, false}, {0, true}, OperatorError::None, {0, false}},
        {B::Modulo, {5, false}, {0, true}, OperatorError::None, {0, false}},
        // Over an unknown zero (a divisor not yet known): the dividend, or 0 for modulo.
        {B::Divide, {5, true}, {0, false}, OperatorError::None, {5, false}},
        {B::Modulo, {5, true}, {0, false}, OperatorError::None, {0, false}},
        {B::Divide, {-9, false}, {0, false}, OperatorError::None, {-9, false}},
    };
    for (const ZeroCase& c : cases) {
        const asm6::OperatorResult r = asm6::applyBinaryOperator(c.op, c.a, c.b);
        EXPECT_EQ(r.error, c.error) << int(c.op) << " " << c.a.number << " " << c.a.known;
        if (c.error != OperatorError::None) continue;
        EXPECT_EQ(r.value.number, c.expected.number) << int(c.op) << " " << c.a.known;
        EXPECT_EQ(r.value.known, c.expected.known) << int(c.op) << " " << c.a.known;
    }
}

TEST(BinaryOperator, EveryOperatorHasACase) {
    bool seen[static_cast<int>(B::Modulo) + 1] = {};
    for (const Case& c : KNOWN_CASES) seen[static_cast<int>(c.op)] = true;
    for (int op = static_cast<int>(B::LogicalOr); op <= static_cast<int>(B::Modulo); ++op) {
        EXPECT_TRUE(seen[op]) << op;
    }
}

}  // namespace
