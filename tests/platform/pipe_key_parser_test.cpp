#include "platform/pipe_key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillbrook {
namespace {

// Keys as codes; -1 stands for a special key (the parser never gives one).
std::vector<int> codesOf(const std::vector<Key>& keys) {
    std::vector<int> codes;
    for (const Key& key : keys) codes.push_back(key.special ? -1 : key.code);
    return codes;
}

std::vector<int> parse(const std::vector<std::string>& chunks) {
    PipeKeyParser parser;
    std::vector<Key> keys;
    for (const std::string& chunk : chunks) parser.feed(chunk, keys);
    parser.finish(keys);
    return codesOf(keys);
}

TEST(PipeKeyParser, Chunks) {
    struct Row {
        std::vector<std::string> chunks;
        std::vector<int> codes;
    };
    // An input that ends after a line without its line end gives an Enter for it (the 13 at
    // the end of the rows that end so).
    const std::vector<Row> rows = {
        {{"abc"}, {'a', 'b', 'c', 13}},
        {{""}, {}},
        {{"\n"}, {13}},
        {{"\r"}, {13}},
        {{"\r\n"}, {13}},
        {{"\r", "\n"}, {13}},
        {{"\r", "", "\n"}, {13}},
        {{"\n\r"}, {13, 13}},
        {{"\r\r\n"}, {13, 13}},
        {{"\n\n"}, {13, 13}},
        {{"\r\n\n"}, {13, 13}},
        {{"\r", "x\n"}, {13, 'x', 13}},
        {{"1\r\n0\r\n"}, {'1', 13, '0', 13}},
        {{"1\r\n0"}, {'1', 13, '0', 13}},
        {{"1\n", "0"}, {'1', 13, '0', 13}},
        {{std::string("a\0b", 3)}, {'a', 'b', 13}},
        {{std::string("\r\0\n", 3)}, {13, 13}},      // the NUL parts the CR from the LF
        {{std::string("x\n\0", 3)}, {'x', 13, 13}},  // a NUL is a line of its own
        {{"\t\x1B\x7F\x08\x01\x1A"}, {9, 27, 127, 8, 1, 26, 13}},
        {{"\xC3\xA9"}, {0x82, 13}},
        {{"\xC3", "\xA9"}, {0x82, 13}},
        {{"\xE2", "\x98", "\xBA"}, {1, 13}},
        {{"\xE2\x82\xAC"}, {13}},      // the euro sign has no code
        {{"\xF0\x9F\x98\x80"}, {13}},  // nor has an emoji
        {{"\xC2\x85"}, {13}},          // nor a C1 control
        {{"\xC2\xA0"}, {0xFF, 13}},
        {{"\xFF"}, {0xFF, 13}},
        {{"\x80"}, {0x80, 13}},
        {{"\xC3"
          "A"},
         {0xC3, 'A', 13}},
        {{"\xC3", "A"}, {0xC3, 'A', 13}},
        {{"\xE2\x82"
          "A"},
         {0xE2, 0x82, 'A', 13}},
        {{"\xC0\x80"}, {0xC0, 0x80, 13}},
        {{"\xED\xA0\x80"}, {0xED, 0xA0, 0x80, 13}},
        {{"\xE2\x82"}, {0xE2, 0x82, 13}},  // cut by the end of the input
        {{"\r\xFF\n"}, {13, 0xFF, 13}},
        {{"\r\xC3\xA9\n"}, {13, 0x82, 13}},
        {{"\r", "\xC3", "\xA9\n"}, {13, 0x82, 13}},
        // The pictures of the pause, Backspace, Tab, line feed and Enter are no keys; the
        // other pictures are their codes.
        {{"a\xE2\x80\xA2\xE2\x97\x98\xE2\x97\x8B\xE2\x97\x99\xE2\x99\xAA"
          "b\n"},
         {'a', 'b', 13}},
        {{"\xE2\x99\xAB\xE2\x86\x90\xE2\x8C\x82\n"}, {14, 27, 127, 13}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse(row.chunks), row.codes) << testing::PrintToString(row.chunks);
    }
}

TEST(PipeKeyParser, AnyCutGivesTheSameKeys) {
    const std::string input = "game.asm\r\n1\r\r\n\xC3\xA9\xE2\x98\xBA\xFF\xE2\x82x\n\r\n0\n";
    const std::vector<int> whole = parse({input});
    for (std::size_t first = 0; first <= input.size(); ++first) {
        for (std::size_t second = first; second <= input.size(); ++second) {
            EXPECT_EQ(parse({input.substr(0, first), input.substr(first, second - first),
                             input.substr(second)}),
                      whole)
                << "cut at " << first << " and " << second;
        }
    }
}

TEST(PipeKeyParser, EnterOfACarriageReturnComesAtOnce) {
    PipeKeyParser parser;
    std::vector<Key> keys;
    parser.feed("y\r", keys);
    EXPECT_EQ(codesOf(keys), (std::vector<int>{'y', 13}));
}

TEST(PipeKeyParser, CutCharacterWaitsForItsRest) {
    PipeKeyParser parser;
    std::vector<Key> keys;
    parser.feed("a\xE2\x98", keys);
    EXPECT_EQ(codesOf(keys), (std::vector<int>{'a'}));
    parser.feed("\xBA", keys);
    EXPECT_EQ(codesOf(keys), (std::vector<int>{'a', 1}));
}

}  // namespace
}  // namespace quillbrook
