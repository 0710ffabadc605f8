// The perfect-hash builder behind the mnemonic and directive lookups: both tables get a slot a
// row, and a table that no multiplier can spread is reported as such, never half built.
#include "perfect_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "directives.h"
#include "opcode_table.h"

namespace {

using asm6::buildPerfectHash;

// Every row is the one its key leads to, and no two rows share a slot.
template <int SlotBits, class Row, class KeyOf>
void expectEveryRowInItsOwnSlot(std::span<const Row> rows, KeyOf keyOf) {
    const auto hash = buildPerfectHash<SlotBits, Row>(rows, keyOf);
    ASSERT_TRUE(hash.found);
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t key = keyOf(rows[i]);
        EXPECT_EQ(hash.rowOf(key), static_cast<int>(i)) << i;
        slots.insert(hash.slotOf(key, hash.multiplier));
    }
    EXPECT_EQ(slots.size(), rows.size());
    std::size_t filled = 0;
    for (std::uint8_t slot : hash.slots) filled += slot != 0;
    EXPECT_EQ(filled, rows.size());
}

TEST(PerfectHash, TheMnemonicTableHasNoCollision) {
    EXPECT_EQ(asm6::instructionTable().size(), 56u);
    expectEveryRowInItsOwnSlot<asm6::MNEMONIC_SLOT_BITS, asm6::Instruction>(
        asm6::instructionTable(),
        [](const asm6::Instruction& i) { return asm6::mnemonicKey(i.mnemonic); });
}

TEST(PerfectHash, TheDirectiveTableHasNoCollision) {
    EXPECT_EQ(asm6::directiveTable().size(), 39u);
    expectEveryRowInItsOwnSlot<asm6::DIRECTIVE_SLOT_BITS, asm6::Directive>(
        asm6::directiveTable(),
        [](const asm6::Directive& d) { return asm6::directiveKey(d.name); });
}

constexpr std::uint32_t itself(std::uint32_t key) { return key; }

TEST(PerfectHash, SmallTablesThatFit) {
    // Key 0 always lands in slot 0; key 1 in the top bits of the multiplier.
    const std::uint32_t two[] = {0, 1};
    const auto hash = buildPerfectHash<1, std::uint32_t>(two, itself);
    ASSERT_TRUE(hash.found);
    EXPECT_EQ(hash.multiplier, asm6::FIRST_HASH_MULTIPLIER);
    EXPECT_EQ(hash.rowOf(0), 0);
    EXPECT_EQ(hash.rowOf(1), 1);

    const std::uint32_t none[] = {7};
    EXPECT_TRUE((buildPerfectHash<1, std::uint32_t>(std::span(none, 0), itself).found));
    // A full table: as many rows as slots.
    std::array<std::uint32_t, 16> full{};
    for (std::uint32_t i = 0; i < full.size(); ++i) full[i] = i * 40503u + 1;
    expectEveryRowInItsOwnSlot<4, std::uint32_t>(full, itself);
}

TEST(PerfectHash, TablesItCannotHash) {
    std::vector<std::uint32_t> tooManyRows(256);
    for (std::uint32_t i = 0; i < tooManyRows.size(); ++i) tooManyRows[i] = i;
    const std::uint32_t sameKeyTwice[] = {5, 9, 5};
    const std::uint32_t moreRowsThanSlots[] = {1, 2, 3};
    // 0 and 2 share slot 0 of two under every multiplier of the first 2^16 tried.
    const std::uint32_t alwaysTogether[] = {0, 2};
    const std::uint32_t apart[] = {0, 1};
    struct Case {
        const char* what;
        bool found;
    } cases[] = {
        {"more rows than a byte numbers",
         buildPerfectHash<9, std::uint32_t>(tooManyRows, itself).found},
        {"two rows with one key", buildPerfectHash<4, std::uint32_t>(sameKeyTwice, itself).found},
        {"more rows than slots",
         buildPerfectHash<1, std::uint32_t>(moreRowsThanSlots, itself).found},
        {"no multiplier parts them",
         buildPerfectHash<1, std::uint32_t>(alwaysTogether, itself).found},
        {"no multiplier tried", buildPerfectHash<1, std::uint32_t>(apart, itself, 0).found},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.found) << c.what;
    }
    // What it cannot hash it leaves empty: every word is then no row.
    const auto empty = buildPerfectHash<1, std::uint32_t>(alwaysTogether, itself);
    EXPECT_EQ(empty.rowOf(0), -1);
    EXPECT_EQ(empty.rowOf(2), -1);
}

// Built at compile time, as the tables use it.
constexpr std::uint32_t COMPILED[] = {3, 1, 4};
static_assert(buildPerfectHash<3, std::uint32_t>(COMPILED, itself).found);
static_assert(!buildPerfectHash<3, std::uint32_t>(std::span(COMPILED, 3), itself, 0).found);

}  // namespace
