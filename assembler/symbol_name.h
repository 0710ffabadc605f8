// A symbol's name with what a lookup compares first: its hash and its head, the first eight
// bytes as one number (zero past the end of a shorter name). Both are worked out from whole
// words once the name is scanned, and every scope a lookup tries reuses them; most names fit
// the head, so comparing two of them is one comparison.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace asm6 {

struct SymbolName {
    explicit SymbolName(std::string_view n) : text(n), head(headOf(n)), hash(hashOf(n, head)) {}
    // The same for a name that lies in a text starting at textStart: the eight bytes before
    // the name's end are read at once when they lie in that text.
    SymbolName(std::string_view n, const char* textStart)
        : text(n), head(headWithin(n, textStart)), hash(hashOf(n, head)) {}

    std::string_view text;
    std::uint64_t head;
    std::uint64_t hash;

    static std::uint64_t load(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }

  private:
    static constexpr bool LITTLE_ENDIAN_WORDS = std::endian::native == std::endian::little;

    // The first eight bytes, the first one lowest.
    static std::uint64_t headOf(std::string_view n) {
        if constexpr (LITTLE_ENDIAN_WORDS) {
            if (n.size() >= 8) return load(n.data());
            // A shorter name in at most three loads: four bytes, two, one.
            const char* p = n.data();
            std::uint64_t h = 0;
            unsigned shift = 0;
            if (n.size() & 4) {
                std::uint32_t w;
                std::memcpy(&w, p, sizeof w);
                h = w;
                p += 4;
                shift = 32;
            }
            if (n.size() & 2) {
                std::uint16_t w;
                std::memcpy(&w, p, sizeof w);
                h |= std::uint64_t{w} << shift;
                p += 2;
                shift += 16;
            }
            if (n.size() & 1) h |= std::uint64_t{static_cast<unsigned char>(*p)} << shift;
            return h;
        }
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < n.size() && i < 8; ++i) {
            h |= std::uint64_t{static_cast<unsigned char>(n[i])} << (8 * i);
        }
        return h;
    }
    static std::uint64_t headWithin(std::string_view n, const char* textStart) {
        const char* end = n.data() + n.size();
        // One unsigned comparison for 1 to 7 bytes.
        if (LITTLE_ENDIAN_WORDS && n.size() - 1 < 7 && end - textStart >= 8) {
            // The bytes before the name are in the word's low end: shifted out, by 64 - 8n
            // taken modulo 64, which the shift itself does.
            return load(end - 8) >> ((0 - 8 * n.size()) & 63);
        }
        return headOf(n);
    }
    static std::uint64_t hashOf(std::string_view n, std::uint64_t head) {
        std::uint64_t h = head ^ (std::uint64_t{n.size()} << 58);
        if (n.size() <= 8) return h;
        // The words after the head, the last one ending with the name (it may overlap).
        for (std::size_t i = 8; i < n.size(); i += 8) {
            std::size_t at = i + 8 <= n.size() ? i : n.size() - 8;
            h = (std::rotl(h, 23) ^ load(n.data() + at)) * 0x9E3779B97F4A7C15ull;
        }
        return h;
    }
};

// A hash of a name for the maps keyed by names (EQU, macros, nameless labels): the hash of
// the lookup, spread over all its bits, costs less than std::hash on such short texts.
inline std::size_t nameHash(std::string_view name) {
    std::uint64_t h = SymbolName(name).hash;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

}  // namespace asm6
