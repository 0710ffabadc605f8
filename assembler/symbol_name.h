// A symbol's name with its hash. The hash is worked out while the name is scanned, once, and
// every scope a lookup tries reuses it.
#pragma once

#include <cstdint>
#include <string_view>

namespace asm6 {

struct SymbolName {
    // FNV-1a: names are short, and it is fed one character at a time during the scan.
    static constexpr std::uint64_t HASH_START = 0xCBF29CE484222325ull;
    static std::uint64_t hashStep(std::uint64_t h, char c) {
        return (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }

    SymbolName(std::string_view n, std::uint64_t h) : text(n), hash(h) {}
    explicit SymbolName(std::string_view n) : text(n), hash(HASH_START) {
        for (char c : n) hash = hashStep(hash, c);
    }

    std::string_view text;
    std::uint64_t hash;
};

}  // namespace asm6
