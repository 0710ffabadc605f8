/*
 * Holds the instruction table of the 6502 and derives from it, while compiling, the hash slots
 * that mnemonic lookups probe. The rows are the single source: the static assertions check their
 * number, form and order, each row's three letters become a key, and the hash built over those
 * keys decides which slot points at which row. findInstruction() goes through the inline lookup in
 * the header, which reads those slots, while instructionTable() hands out the rows themselves. The
 * size and the wording of each mode are kept apart from the rows, since they depend on the mode
 * alone.
 */
#include "opcode_table.h"

#include <array>
#include <iterator>

#include "perfect_hash.h"

namespace asm6 {

namespace {

// Short enough to keep the columns aligned. A row is indexed by the value of Mode, so its columns
// must stand in the order of that enum: LDA's 0xA9 is at index 2, Immediate. The mark for a
// missing mode has to lie outside 0 to 255, as 0x00 is a real opcode, that of BRK.
constexpr std::int16_t NA = NO_OPCODE;

// Columns: implied, accumulator, immediate, zp, zp,X, zp,Y, abs, abs,X, abs,Y, (ind), (ind,X),
// (ind),Y, relative. In alphabetical order.
constexpr Instruction INSTRUCTIONS[] = {
    // clang-format off
    {"ADC", {NA,   NA,   0x69, 0x65, 0x75, NA,   0x6D, 0x7D, 0x79, NA,   0x61, 0x71, NA  }},
    {"AND", {NA,   NA,   0x29, 0x25, 0x35, NA,   0x2D, 0x3D, 0x39, NA,   0x21, 0x31, NA  }},
    {"ASL", {NA,   0x0A, NA,   0x06, 0x16, NA,   0x0E, 0x1E, NA,   NA,   NA,   NA,   NA  }},
    {"BCC", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0x90}},
    {"BCS", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0xB0}},
    {"BEQ", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0xF0}},
    {"BIT", {NA,   NA,   NA,   0x24, NA,   NA,   0x2C, NA,   NA,   NA,   NA,   NA,   NA  }},
    {"BMI", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0x30}},
    {"BNE", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0xD0}},
    {"BPL", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0x10}},
    {"BRK", {0x00, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"BVC", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0x50}},
    {"BVS", {NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   0x70}},
    {"CLC", {0x18, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"CLD", {0xD8, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"CLI", {0x58, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"CLV", {0xB8, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"CMP", {NA,   NA,   0xC9, 0xC5, 0xD5, NA,   0xCD, 0xDD, 0xD9, NA,   0xC1, 0xD1, NA  }},
    {"CPX", {NA,   NA,   0xE0, 0xE4, NA,   NA,   0xEC, NA,   NA,   NA,   NA,   NA,   NA  }},
    {"CPY", {NA,   NA,   0xC0, 0xC4, NA,   NA,   0xCC, NA,   NA,   NA,   NA,   NA,   NA  }},
    {"DEC", {NA,   NA,   NA,   0xC6, 0xD6, NA,   0xCE, 0xDE, NA,   NA,   NA,   NA,   NA  }},
    {"DEX", {0xCA, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"DEY", {0x88, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"EOR", {NA,   NA,   0x49, 0x45, 0x55, NA,   0x4D, 0x5D, 0x59, NA,   0x41, 0x51, NA  }},
    {"INC", {NA,   NA,   NA,   0xE6, 0xF6, NA,   0xEE, 0xFE, NA,   NA,   NA,   NA,   NA  }},
    {"INX", {0xE8, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"INY", {0xC8, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"JMP", {NA,   NA,   NA,   NA,   NA,   NA,   0x4C, NA,   NA,   0x6C, NA,   NA,   NA  }},
    {"JSR", {NA,   NA,   NA,   NA,   NA,   NA,   0x20, NA,   NA,   NA,   NA,   NA,   NA  }},
    {"LDA", {NA,   NA,   0xA9, 0xA5, 0xB5, NA,   0xAD, 0xBD, 0xB9, NA,   0xA1, 0xB1, NA  }},
    {"LDX", {NA,   NA,   0xA2, 0xA6, NA,   0xB6, 0xAE, NA,   0xBE, NA,   NA,   NA,   NA  }},
    {"LDY", {NA,   NA,   0xA0, 0xA4, 0xB4, NA,   0xAC, 0xBC, NA,   NA,   NA,   NA,   NA  }},
    {"LSR", {NA,   0x4A, NA,   0x46, 0x56, NA,   0x4E, 0x5E, NA,   NA,   NA,   NA,   NA  }},
    {"NOP", {0xEA, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"ORA", {NA,   NA,   0x09, 0x05, 0x15, NA,   0x0D, 0x1D, 0x19, NA,   0x01, 0x11, NA  }},
    {"PHA", {0x48, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"PHP", {0x08, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"PLA", {0x68, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"PLP", {0x28, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"ROL", {NA,   0x2A, NA,   0x26, 0x36, NA,   0x2E, 0x3E, NA,   NA,   NA,   NA,   NA  }},
    {"ROR", {NA,   0x6A, NA,   0x66, 0x76, NA,   0x6E, 0x7E, NA,   NA,   NA,   NA,   NA  }},
    {"RTI", {0x40, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"RTS", {0x60, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"SBC", {NA,   NA,   0xE9, 0xE5, 0xF5, NA,   0xED, 0xFD, 0xF9, NA,   0xE1, 0xF1, NA  }},
    {"SEC", {0x38, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"SED", {0xF8, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"SEI", {0x78, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"STA", {NA,   NA,   NA,   0x85, 0x95, NA,   0x8D, 0x9D, 0x99, NA,   0x81, 0x91, NA  }},
    {"STX", {NA,   NA,   NA,   0x86, NA,   0x96, 0x8E, NA,   NA,   NA,   NA,   NA,   NA  }},
    {"STY", {NA,   NA,   NA,   0x84, 0x94, NA,   0x8C, NA,   NA,   NA,   NA,   NA,   NA  }},
    {"TAX", {0xAA, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"TAY", {0xA8, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"TSX", {0xBA, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"TXA", {0x8A, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"TXS", {0x9A, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    {"TYA", {0x98, NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA,   NA  }},
    // clang-format on
};

}  // namespace

// One opcode byte plus the operand: none, a 16-bit address, or, for the modes that reach the
// default, a single byte. A mode added to the enum would silently count as two bytes unless it
// gets a case here.
int modeSize(Mode mode) {
    switch (mode) {
        case Mode::Implied:
        case Mode::Accumulator:
            return 1;
        case Mode::Absolute:
        case Mode::AbsoluteX:
        case Mode::AbsoluteY:
        case Mode::Indirect:
            return 3;
        default:
            return 2;
    }
}

// The names are indexed by the value of Mode, so they must follow the order of the enum.
std::string_view modeName(Mode mode) {
    static constexpr std::string_view NAMES[] = {
        "implied",      "accumulator",  "immediate",  "zero page",  "zero page,X",
        "zero page,Y",  "absolute",     "absolute,X", "absolute,Y", "(indirect)",
        "(indirect,X)", "(indirect),Y", "relative"};
    // This catches a missing or surplus name, but not two that have changed places.
    static_assert(std::size(NAMES) == MODE_COUNT);
    return NAMES[static_cast<int>(mode)];
}

namespace {

constexpr std::size_t INSTRUCTION_COUNT = std::size(INSTRUCTIONS);
static_assert(INSTRUCTION_COUNT == 56, "the documented mnemonics");
static_assert(
    [] {
        int opcodes = 0;
        for (const Instruction& i : INSTRUCTIONS) {
            // Each comparison adds 1 for a filled column and 0 for an empty one: ADC adds 8, BCC
            // adds 1.
            for (std::int16_t o : i.opcodes) opcodes += o != NO_OPCODE;
        }
        return opcodes;
    }() == 151,
    "the documented opcodes");
// The hash and the lookup rest on this form. mnemonicKey() reads exactly three characters, and the
// lookup clears the case bit of the word it is given, so a row with a lower-case letter could
// never match. Comparing neighbours is enough to prove the order, and as the comparison is strict,
// it also rules out a mnemonic listed twice.
static_assert(
    [] {
        for (std::size_t i = 0; i < INSTRUCTION_COUNT; ++i) {
            std::string_view m = INSTRUCTIONS[i].mnemonic;
            if (m.size() != 3) return false;
            for (char c : m) {
                if (c < 'A' || c > 'Z') return false;
            }
            if (i > 0 && !(INSTRUCTIONS[i - 1].mnemonic < m)) return false;
        }
        return true;
    }(),
    "three upper-case letters a row, in alphabetical order");

// "ADC" is 0x41, 0x44, 0x43 and so gives 0x434441. The word "adc" reads as 0x636461, which the
// lookup's mask 0xDFDFDF turns into the same number.
constexpr std::uint32_t keyOf(const Instruction& i) { return mnemonicKey(i.mnemonic); }

// Mnemonics are looked up on nearly every line, so by a perfect hash of the three letters.
constexpr auto HASH = buildPerfectHash<MNEMONIC_SLOT_BITS, Instruction>(INSTRUCTIONS, keyOf);
// The lookup looks at one slot and never goes on to a second, so of two mnemonics sharing a slot
// one could not be found. Stopping the build here keeps that from showing up as an unknown
// instruction.
static_assert(HASH.found, "every mnemonic has a slot of its own");

}  // namespace

// Each slot with its row's key, worked out once, for the comparison after the hash.
constinit const MnemonicSlots MNEMONIC_SLOTS = [] {
    // The multiplier travels with the slots because the lookup must compute slot numbers exactly
    // as the build did. The empty braces zero every slot, so those the loop passes over keep key 0
    // and a null row.
    MnemonicSlots s{HASH.multiplier, {}};
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        // The hash stores row numbers plus one, leaving 0 for an empty slot: 1 means row 0, ADC,
        // while 0 becomes -1 and is skipped.
        int row = static_cast<int>(HASH.slots[i]) - 1;
        if (row >= 0) s.slots[i] = {keyOf(INSTRUCTIONS[row]), &INSTRUCTIONS[row]};
    }
    return s;
}();

// The length has to be checked first, because findMnemonic() reads three bytes whatever the word
// holds. Longer words are refused as well, so "LDAX" is not taken for LDA.
const Instruction* findInstruction(std::string_view word) {
    return word.size() == 3 ? findMnemonic(word.data()) : nullptr;
}

// The span refers to the constant table itself, so it and pointers to its rows stay valid for the
// whole run.
std::span<const Instruction> instructionTable() { return INSTRUCTIONS; }

}  // namespace asm6
