// The index the EQU and macro lookups go through: every name added is found with its own
// value, through the growths of the table, and names that are not there (near ones too) are
// not found.
#include "name_index.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "symbol_name.h"

namespace {

struct Value {
    int number;
};

// An index of the given names, each with a value of its own (deques keep their elements where
// they are, as the index needs).
struct IndexOf {
    std::deque<std::string> names;
    std::deque<Value> values;
    asm6::NameIndex<Value> index;

    explicit IndexOf(std::deque<std::string> n) : names(std::move(n)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            values.push_back({static_cast<int>(i)});
            index.add(names[i], &values.back());
        }
    }
};

TEST(NameIndex, AnEmptyIndexFindsNothing) {
    asm6::NameIndex<Value> index;
    EXPECT_EQ(index.find(std::string_view("name")), nullptr);
    EXPECT_EQ(index.find(std::string_view("")), nullptr);
}

TEST(NameIndex, EveryNameIsFoundThroughTheGrowthsAndNoNearOne) {
    // deques keep their elements where they are, as the index needs
    std::deque<std::string> names;
    std::deque<Value> values;
    asm6::NameIndex<Value> index;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("name" + std::to_string(i));
        values.push_back({i});
        index.add(names.back(), &values.back());
        // all the earlier ones still there after each growth
        for (int j = 0; j <= i; j += 37) {
            ASSERT_EQ(index.find(std::string_view(names[j])), &values[j]) << i << " " << j;
        }
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string& name = names[i];
        EXPECT_EQ(index.find(std::string_view(name)), &values[i]) << name;
        EXPECT_EQ(index.find(asm6::SymbolName(name)), &values[i]) << name;
        for (const std::string& near : {name + "x", name.substr(0, name.size() - 1) + "_",
                                        "N" + name.substr(1), "x" + name}) {
            EXPECT_EQ(index.find(std::string_view(near)), nullptr) << near;
        }
    }
}

TEST(NameIndex, NamesDifferingOnlyInCaseOrLengthAreApart) {
    const IndexOf indexed({"loop", "LOOP", "Loop", "loo", "loops", "l", ""});
    for (std::size_t i = 0; i < indexed.names.size(); ++i) {
        const std::string& name = indexed.names[i];
        EXPECT_EQ(indexed.index.find(std::string_view(name)), &indexed.values[i]) << name;
    }
    EXPECT_EQ(indexed.index.find(std::string_view("lOOP")), nullptr);
}

TEST(NameIndex, NamesAroundTheHeadAreApart) {
    // Up to eight bytes a name is its head: names that share one, or differ only past it or in
    // their last byte, are each found as themselves.
    const IndexOf indexed({"abcdefg", "abcdefg0", "abcdefg4", "abcdefg8", "abcdefgh", "abcdefgh0",
                           "abcd", "abcd0", "a0", "a4", "a", "abcdefgg", "bbcdefgh"});
    for (std::size_t i = 0; i < indexed.names.size(); ++i) {
        const std::string& name = indexed.names[i];
        EXPECT_EQ(indexed.index.find(std::string_view(name)), &indexed.values[i]) << name;
        EXPECT_EQ(indexed.index.find(asm6::SymbolName(name)), &indexed.values[i]) << name;
    }
    for (std::string_view absent : {"abcdefg1", "abcdef", "abcdefgh1", "a8", "abc", "b"}) {
        EXPECT_EQ(indexed.index.find(absent), nullptr) << absent;
    }
}

}  // namespace
