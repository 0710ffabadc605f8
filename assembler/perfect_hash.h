// A perfect hash for a small constant table, built at compile time: each row's key (a number
// that already tells the rows apart) times one multiplier, the top bits of the product as the
// slot. The builder tries multipliers until every row has a slot of its own, so a lookup is
// one multiplication, one table read and one comparison of the row found with the word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace asm6 {

template <int SlotBits>
struct PerfectHash {
    static_assert(SlotBits > 0 && SlotBits < 32);
    static constexpr std::size_t SLOT_COUNT = std::size_t{1} << SlotBits;
    // A slot holds its row + 1 in a byte, 0 for none.
    static constexpr std::size_t MAX_ROWS = 255;

    bool found = false;  // every row has a slot of its own; else the hash is empty
    std::uint32_t multiplier = 0;
    std::array<std::uint8_t, SLOT_COUNT> slots{};

    static constexpr std::size_t slotOf(std::uint32_t key, std::uint32_t multiplier) {
        return (key * multiplier) >> (32 - SlotBits);
    }
    // The one row the key may belong to, or -1 when none; the caller compares that row's key.
    constexpr int rowOf(std::uint32_t key) const {
        return static_cast<int>(slots[slotOf(key, multiplier)]) - 1;
    }
};

constexpr std::uint32_t FIRST_HASH_MULTIPLIER = 0x9E3779B1u;  // 2^32 over the golden ratio
constexpr std::uint32_t HASH_MULTIPLIER_TRIES = 1u << 16;

// The hash with the first multiplier (odd, counting up from FIRST_HASH_MULTIPLIER) that gives
// every row of rows a slot of its own; not found when two rows share a key, when there are
// more rows than a hash can hold, or when no multiplier of the first `tries` does it.
template <int SlotBits, class Row, class KeyOf>
constexpr PerfectHash<SlotBits> buildPerfectHash(std::span<const Row> rows, KeyOf keyOf,
                                                 std::uint32_t tries = HASH_MULTIPLIER_TRIES) {
    using Hash = PerfectHash<SlotBits>;
    Hash hash;
    const std::size_t count = rows.size();
    if (count > Hash::MAX_ROWS || count > Hash::SLOT_COUNT) return hash;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if (keyOf(rows[i]) == keyOf(rows[j])) return hash;  // no multiplier parts them
        }
    }
    std::uint32_t multiplier = FIRST_HASH_MULTIPLIER;
    for (std::uint32_t attempt = 0; attempt < tries; ++attempt, multiplier += 2) {
        std::array<std::uint8_t, Hash::SLOT_COUNT> slots{};
        bool clash = false;
        for (std::size_t i = 0; i < count && !clash; ++i) {
            std::uint8_t& slot = slots[Hash::slotOf(keyOf(rows[i]), multiplier)];
            clash = slot != 0;
            slot = static_cast<std::uint8_t>(i + 1);
        }
        if (!clash) {
            hash.found = true;
            hash.multiplier = multiplier;
            hash.slots = slots;
            return hash;
        }
    }
    return hash;
}

}  // namespace asm6
