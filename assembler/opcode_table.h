// The 56 documented 6502 mnemonics, one row each: the opcode of every addressing mode the
// mnemonic has (151 opcodes in all).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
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
    Relative,  // the last
};
constexpr int MODE_COUNT = static_cast<int>(Mode::Relative) + 1;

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
// The same for the three bytes at letters, inline: nearly every line asks it.
inline const Instruction* findMnemonic(const char* letters);

// Every row, in alphabetical order.
std::span<const Instruction> instructionTable();

// How findInstruction hashes the table: the number of an upper-case mnemonic (its three
// letters packed into one, the first lowest, as a little-endian load reads them) and the
// slots, 2^MNEMONIC_SLOT_BITS of them.
constexpr std::uint32_t mnemonicKey(std::string_view upper) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(upper[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(upper[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(upper[2])) << 16;
}
// The same number for the three bytes at letters, read as two loads where the machine is
// little-endian.
inline std::uint32_t mnemonicKeyAt(const char* letters) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t firstTwo;
        std::memcpy(&firstTwo, letters, sizeof firstTwo);
        return firstTwo | static_cast<std::uint32_t>(static_cast<unsigned char>(letters[2])) << 16;
    }
    return mnemonicKey(std::string_view(letters, 3));
}
constexpr int MNEMONIC_SLOT_BITS = 8;

// The slots of that hash, each with the key of its mnemonic and its row (0 and nullptr when
// empty).
struct MnemonicSlots {
    struct Slot {
        std::uint32_t key;
        const Instruction* row;
    };
    std::uint32_t multiplier;
    std::array<Slot, std::size_t{1} << MNEMONIC_SLOT_BITS> slots;
};
extern const MnemonicSlots MNEMONIC_SLOTS;

// The same for the number of three letters as mnemonicKeyAt reads them, whatever the bits above
// them hold (a load of four bytes).
[[gnu::always_inline]] inline const Instruction* findMnemonicKey(std::uint32_t key) {
    // Clearing the case bit makes lower case letters upper case; only letters then equal a
    // mnemonic's letters, so no other check is needed (an empty slot's key 0 gives nullptr).
    key &= 0xDFDFDFu;
    const MnemonicSlots::Slot& slot =
        MNEMONIC_SLOTS.slots[(key * MNEMONIC_SLOTS.multiplier) >> (32 - MNEMONIC_SLOT_BITS)];
    return slot.key == key ? slot.row : nullptr;
}

[[gnu::always_inline]] inline const Instruction* findMnemonic(const char* letters) {
    return findMnemonicKey(mnemonicKeyAt(letters));
}

}  // namespace asm6
