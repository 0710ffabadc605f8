// The 56 documented 6502 mnemonics, one row each: the opcode of every addressing mode the
// mnemonic has (151 opcodes in all).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace asm6 {

enum class Mode : std::uint8_t {
    Implied,
    Accumulator,
    Immediate,
    ZeroPage,
    ZeroPageX,
    ZeroPageY,
    Absolute,
    AbsoluteX,
    AbsoluteY,
    Indirect,
    IndirectX,
    IndirectY,
    Relative,
};
constexpr int MODE_COUNT = 13;

// Bytes an instruction of that mode takes, opcode included.
int modeSize(Mode mode);
// The mode in the words of messages: "zero page,X".
std::string_view modeName(Mode mode);

constexpr std::int16_t NO_OPCODE = -1;

struct Instruction {
    std::string_view mnemonic;                     // upper case
    std::array<std::int16_t, MODE_COUNT> opcodes;  // NO_OPCODE where the mode is missing

    bool has(Mode mode) const { return opcodes[static_cast<int>(mode)] != NO_OPCODE; }
    std::uint8_t opcode(Mode mode) const {
        return static_cast<std::uint8_t>(opcodes[static_cast<int>(mode)]);
    }
};

// The row of a mnemonic, case-insensitive; nullptr when the word is none.
const Instruction* findInstruction(std::string_view word);

// Every row, in alphabetical order.
const Instruction* instructionsBegin();
const Instruction* instructionsEnd();

}  // namespace asm6
