// The directive table: every directive name (without its optional leading '.') with the one
// handler that assembles it. "=" and EQU are in the table too; their handlers get the name
// written before them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "scanner.h"

namespace asm6 {

class Context;

// name: the directive as written, or for "=" and EQU the name being defined. The scanner is
// after the directive; the handler reads its operand.
using DirectiveHandler = void (*)(Context& ctx, Scanner& s, std::string_view name);

struct Directive {
    std::string_view name;  // upper case
    DirectiveHandler handler;
    bool conditional;  // IF and its kin: also handled in lines that are skipped
    bool opensIf;      // IF, IFDEF, IFNDEF: in a skipped line, opens a block skipped whole
};

// The directive of a word, case-insensitive and with or without a leading '.'; nullptr if none.
const Directive* findDirective(std::string_view word);

// The rows of "=" and EQU, which a definition names without a lookup.
const Directive& assignmentDirective();
const Directive& equDirective();

// Every row, in alphabetical order.
std::span<const Directive> directiveTable();

// A name of at most 16 characters as two numbers, its bytes in order from the low end, zeros
// after: a row is then compared with a word by two comparisons.
struct PackedName {
    std::uint64_t low = 0, high = 0;
    friend constexpr bool operator==(const PackedName&, const PackedName&) = default;
};
constexpr PackedName packName(std::string_view name) {
    PackedName p;
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) {
        std::uint64_t byte = static_cast<unsigned char>(name[i]);
        (i < 8 ? p.low : p.high) |= byte << (8 * (i & 7));
    }
    return p;
}

// The case bit (0x20) of each of the first n bytes of eight.
constexpr std::uint64_t caseBits(std::size_t n) {
    if (n == 0) return 0;
    return n >= 8 ? 0x2020202020202020ull : 0x2020202020202020ull >> (8 * (8 - n));
}
// A packed name of length bytes with the case bit of each byte set: the same for a word in any
// case (a letter becomes lower case; the names' other characters, '.' and '=', have it already).
constexpr PackedName withCaseBits(const PackedName& p, std::size_t length) {
    return {p.low | caseBits(length), p.high | caseBits(length > 8 ? length - 8 : 0)};
}

// How findDirective hashes the table: a number folded from the packed name, its case bits
// set, and its length; and the slots, 2^DIRECTIVE_SLOT_BITS of them.
constexpr std::uint32_t directiveKey(const PackedName& withCase, std::size_t length) {
    std::uint64_t h =
        (withCase.low ^ (withCase.high * 0x9E3779B97F4A7C15ull) ^ length) * 0xD6E8FEB86659FD93ull;
    return static_cast<std::uint32_t>(h >> 32);
}
constexpr std::uint32_t directiveKey(std::string_view name) {
    return directiveKey(withCaseBits(packName(name), name.size()), name.size());
}
constexpr int DIRECTIVE_SLOT_BITS = 8;

// IF and its kin (the rows marked conditional) by the length of their names, at most two of a
// length, each name packed as packName packs it with its case bits set; the case bits of the
// length beside them. An empty row matches no word, whose case bits are set.
struct ConditionalRow {
    std::uint64_t lower = 0;
    const Directive* directive = nullptr;
};
inline constexpr std::size_t CONDITIONALS_OF_A_LENGTH = 2;
struct ConditionalsOfLength {
    std::uint64_t caseBits = 0;
    ConditionalRow rows[CONDITIONALS_OF_A_LENGTH];
};
inline constexpr std::size_t LONGEST_CONDITIONAL = 6;  // IFNDEF, ELSEIF
extern const std::array<ConditionalsOfLength, LONGEST_CONDITIONAL + 1> CONDITIONALS_BY_LENGTH;

// The same as findDirective for IF and its kin only, which every skipped line and most lines
// of conditional code look for: inline, and a comparison or two.
[[gnu::always_inline]] inline const Directive* findConditional(std::string_view word) {
    word = withoutDot(word);
    const std::size_t n = word.size();
    if (n - 2 > LONGEST_CONDITIONAL - 2) return nullptr;  // two to six bytes (0 and 1 wrap)
    const char* d = word.data();
    std::uint64_t bytes = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Two loads that may overlap, both within the word.
        if (n >= 4) {
            std::uint32_t head, last;
            std::memcpy(&head, d, 4);
            std::memcpy(&last, d + n - 4, 4);
            bytes = head | std::uint64_t{last} << (8 * (n - 4));
        } else {
            std::uint16_t head, last;
            std::memcpy(&head, d, 2);
            std::memcpy(&last, d + n - 2, 2);
            bytes = head | std::uint64_t{last} << (8 * (n - 2));
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            bytes |= std::uint64_t{static_cast<unsigned char>(d[i])} << (8 * i);
        }
    }
    const ConditionalsOfLength& same = CONDITIONALS_BY_LENGTH[n];
    bytes |= same.caseBits;
    if (same.rows[0].lower == bytes) return same.rows[0].directive;
    return same.rows[1].lower == bytes ? same.rows[1].directive : nullptr;
}

}  // namespace asm6
