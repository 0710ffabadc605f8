// Where the assembler keeps its names and fixups: every symbol is found again under its own
// name, in its own scope, whatever its length (short names are spelled by the entry itself,
// longer ones are copied); and a list in blocks keeps every item in place as it grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "block_list.h"
#include "site_choices.h"
#include "symbol_table.h"

namespace {

using asm6::BlockList;
using asm6::SiteChoices;
using asm6::Symbol;
using asm6::SymbolTable;

// Names around the lengths where the way they are kept changes (8: the head; 16: two words),
// with ones that share their first eight or sixteen bytes.
std::vector<std::string> namesOfEveryLength() {
    std::vector<std::string> names;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz_0123456789";
    for (std::size_t n = 1; n <= letters.size(); ++n) {
        names.push_back(letters.substr(0, n));
        names.push_back(letters.substr(0, n - 1) + "Z");
    }
    return names;
}

TEST(SymbolStore, EveryNameIsFoundUnderItsOwnSpellingInItsOwnScope) {
    SymbolTable table;
    const std::vector<std::string> names = namesOfEveryLength();
    std::int32_t value = 0;
    for (std::uint32_t scope : {0u, 5u}) {
        for (const std::string& name : names) table.obtain(scope, name).value = ++value;
    }
    EXPECT_EQ(table.size(), 2 * names.size());
    value = 0;
    for (std::uint32_t scope : {0u, 5u}) {
        for (const std::string& name : names) {
            ++value;
            Symbol* s = table.find(scope, name);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_EQ(s->value, value) << name << " in scope " << scope;
            EXPECT_EQ(&table.obtain(scope, name), s) << name;
        }
    }
    EXPECT_EQ(table.find(1, "abc"), nullptr);
    EXPECT_EQ(table.find(0, "abcd_"), nullptr);
    EXPECT_EQ(table.find(0, std::string(40, 'a')), nullptr);
}

// The table is first made from a guess of how many symbols will come: every symbol must stay
// where it was made and be found again whether the guess was none, far too few (the table grows
// many times), about right, or more than the first table is ever made for.
TEST(SymbolStore, EverySymbolIsKeptWhateverTheGuessOfHowManyCome) {
    struct Case {
        std::size_t expected, made;
    };
    for (Case c : {Case{0, 0}, Case{0, 5000}, Case{1, 3}, Case{10, 5000}, Case{300, 299},
                   Case{300, 300}, Case{300, 301}, Case{1'000'000, 20000}}) {
        SymbolTable table;
        table.expect(c.expected);
        std::vector<Symbol*> made;
        for (std::size_t i = 0; i < c.made; ++i) {
            Symbol& s = table.obtain(static_cast<std::uint32_t>(i % 3), "s" + std::to_string(i));
            s.value = static_cast<std::int32_t>(i);
            made.push_back(&s);
        }
        ASSERT_EQ(table.size(), c.made) << c.expected;
        for (std::size_t i = 0; i < c.made; ++i) {
            const std::string name = "s" + std::to_string(i);
            const auto scope = static_cast<std::uint32_t>(i % 3);
            ASSERT_EQ(table.find(scope, name), made[i]) << name << ", guess " << c.expected;
            EXPECT_EQ(made[i]->value, static_cast<std::int32_t>(i)) << name;
            EXPECT_EQ(table.find(scope + 1, name), nullptr) << name;
        }
    }
}

TEST(SymbolStore, TheFirstSymbolThatMovedIsNamedAsItWasSpelled) {
    for (const std::string& name : namesOfEveryLength()) {
        SymbolTable table;
        Symbol& kept = table.obtain(0, "kept");
        kept.definedPass = 1;
        table.settle(1);
        kept.definedPass = 2;
        Symbol& moved = table.obtain(0, name);
        moved.definedPass = 1;
        moved.known = true;
        table.settle(1);
        moved.definedPass = 2;
        moved.value = 7;
        EXPECT_TRUE(table.settle(2));
        std::string_view spelled;
        EXPECT_EQ(table.firstMoved(spelled), &moved) << name;
        EXPECT_EQ(spelled, name);
    }
}

TEST(BlockList, ItemsStayInPlaceAndInOrderAcrossBlocks) {
    for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 17u}) {
        BlockList<std::uint32_t, 4> list;
        std::vector<const std::uint32_t*> places;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t& item = list.emplace_back();
            EXPECT_EQ(item, 0u);
            item = static_cast<std::uint32_t>(i * 10);
            places.push_back(&item);
        }
        EXPECT_EQ(list.size(), count);
        EXPECT_EQ(list.empty(), count == 0);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(&list[i], places[i]) << i;
            EXPECT_EQ(list[i], i * 10) << i;
        }
        list.clear();
        EXPECT_TRUE(list.empty());
        list.emplace_back() = 99;
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0], 99u);
    }
}

// Sites past the first block of room keep their choices as the room grows, and a site that
// once took its larger form keeps it in every later pass.
TEST(SiteChoices, EachSiteKeepsItsChoiceForGood) {
    for (std::size_t count : {1u, 1023u, 1024u, 1025u, 5000u}) {
        SiteChoices sites;
        auto fitsFirst = [](std::size_t i) { return i % 3 != 0; };
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(sites.keepsSmall(i, fitsFirst(i)), fitsFirst(i)) << count << " " << i;
        }
        const std::size_t late = count - 1;  // does not fit in the second pass only
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(sites.keepsSmall(i, i != late), fitsFirst(i) && i != late) << i;
        }
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(sites.keepsSmall(i, true), fitsFirst(i) && i != late) << i;
        }
        // A later pass that meets more sites than the first: the new ones as they fit.
        EXPECT_TRUE(sites.keepsSmall(count, true));
        EXPECT_FALSE(sites.keepsSmall(count + 1, false));
        EXPECT_FALSE(sites.keepsSmall(count + 1, true));
    }
}

}  // namespace
