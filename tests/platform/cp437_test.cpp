/*
 * Checks the conversions between CP437 codes, Unicode characters, UTF-8 and UTF-16 against tables
 * of literal values. The code-to-glyph direction is checked at the edges of its ranges and then
 * serves as the reference for the way back and for the UTF-16 form. Two reverse lookups are told
 * apart: unicodeToCp437 accepts the glyphs of all codes from 1 to 255, while typedCharacterCode
 * refuses a few pictures. The UTF-8 tests cover the single decoding step as well as whole strings,
 * malformed bytes included.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillbrook {
namespace {

TEST(Cp437, GlyphsAtTheEdgesOfEachRange) {
    struct Row {
        // An int, so that a failure prints the code as a number; a std::uint8_t would stream as a
        // character.
        int code;
        char32_t glyph;
    };
    const std::vector<Row> rows = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
        {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},
        {0x21, U'!'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
        {0x9E, U'\u20A7'}, {0xA9, U'\u2310'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'},
        {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(row.code)), row.glyph)
            << "code " << row.code;
    }
}

TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
    // Starts at 1 because codes 0 and 32 share the blank as their glyph, and only one of them can
    // come back.
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(code))), code)
            << "code " << code;
    }
    // Code 0 shows as a blank, and a typed blank is the space.
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(0)), 32);
}

TEST(Cp437, TypedCharacters) {
    struct Row {
        char32_t character;
        std::optional<std::uint8_t> code;
    };
    // A character below 256 is not simply its own code: U+0080 gives nothing and U+00E9 gives
    // 0x82. Look-alikes are taken too: Greek beta gives 0xE1, the code whose own glyph is U+00DF.
    const std::vector<Row> rows = {
        {U'\0', std::nullopt},
        {0x01, 1},
        {0x1B, 27},
        {0x7F, 127},
        {U'a', 'a'},
        {U'\u263A', 1},
        {U'\u2302', 127},
        {U'\u00E9', 0x82},
        {U'\u03B2', 0xE1},
        {U'\u03BC', 0xE6},
        {U'\u20AC', std::nullopt},
        {0x80, std::nullopt},
        {0x9F, std::nullopt},
        {U'\u00C0', std::nullopt},
        {U'\u4E2D', std::nullopt},
        {0x1F600, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(unicodeToCp437(row.character), row.code)
            << "U+" << std::hex << static_cast<std::uint32_t>(row.character);
    }
}

TEST(Cp437, PicturesOfTheEditingCodesAreNoKeys) {
    // Every picture of codes 1 to 31 and 127 gives its code, except those of the codes that
    // pause, erase, tab or end an answer; the control characters themselves stay their codes.
    for (int code = 1; code < 128; ++code) {
        if (code >= 32 && code < 127) continue;
        const char32_t picture = cp437ToUnicode(static_cast<std::uint8_t>(code));
        const bool editing = code == 7 || code == 8 || code == 9 || code == 10 || code == 13;
        // Only typedCharacterCode filters: U+2022, the picture of code 7, gives no key here, yet
        // unicodeToCp437 turns it into 7.
        EXPECT_EQ(typedCharacterCode(picture),
                  editing ? std::nullopt : std::optional<std::uint8_t>(code))
            << "code " << code;
        EXPECT_EQ(typedCharacterCode(static_cast<char32_t>(code)), code) << "code " << code;
    }
    EXPECT_EQ(typedCharacterCode(U'\u00E9'), 0x82);
    EXPECT_EQ(typedCharacterCode(U'\u20AC'), std::nullopt);
    EXPECT_EQ(typedCharacterCode(0), std::nullopt);
}

// A valid character without a code becomes one question mark, however many bytes it had. Bytes
// that form no valid UTF-8, a sequence cut by the end of the text among them, pass through
// unchanged. Pictures are not filtered here: U+266A gives 0x0D.
TEST(Cp437, Utf8TextToCodes) {
    struct Row {
        std::string text;
        std::string codes;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {"game.asm:7: error", "game.asm:7: error"},
        {std::string("\0\x01\t\x7f", 4), std::string("?\x01\t\x7f", 4)},
        {"\xC3\xA9\xE2\x96\x93\xCF\x80", "\x82\xB2\xE3"},
        {"\xE2\x99\xAA", "\x0d"},
        {"\xE2\x82\xAC|\xF0\x9F\x98\x80", "?|?"},
        {"\xFF\xC0\x80", "\xFF\xC0\x80"},
        {"a\xE2\x82", "a\xE2\x82"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(utf8ToCp437(row.text), row.codes) << testing::PrintToString(row.text);
    }
}

TEST(Cp437, Utf8Encoding) {
    struct Row {
        char32_t character;
        std::string bytes;
    };
    // The rows stand on both sides of each change in length: 0x7F takes one byte and 0x80 two,
    // 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four. A value above 0x10FFFF or a
    // surrogate is written as U+FFFD, the bytes EF BF BD.
    const std::vector<Row> rows = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xD800, "\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        std::string out;
        appendUtf8(out, row.character);
        EXPECT_EQ(out, row.bytes) << "U+" << std::hex << static_cast<std::uint32_t>(row.character);
    }
}

TEST(Cp437, TextToUtf8) {
    EXPECT_EQ(cp437ToUtf8(""), "");
    EXPECT_EQ(cp437ToUtf8("game.asm"), "game.asm");
    EXPECT_EQ(cp437ToUtf8("a\x01z"), "a\u263Az");
    EXPECT_EQ(cp437ToUtf8("\x82t\x82.asm"), "\u00E9t\u00E9.asm");
    EXPECT_EQ(cp437ToUtf8(std::string("\x1B\x7F\xFF", 3)), "\u2190\u2302\u00A0");
}

TEST(Cp437, TextToUtf16) {
    EXPECT_EQ(cp437ToUtf16(""), u"");
    EXPECT_EQ(cp437ToUtf16("game.asm"), u"game.asm");
    EXPECT_EQ(cp437ToUtf16("a\x01z"), u"a\u263Az");
    EXPECT_EQ(cp437ToUtf16("\x82t\x82.asm"), u"\u00E9t\u00E9.asm");
    EXPECT_EQ(cp437ToUtf16(std::string("\x00\x1B\x7F\xFF", 4)), u" \u2190\u2302\u00A0");
    // One unit per code, the same character as the UTF-8 form.
    std::string every;
    for (int code = 0; code < 256; ++code) every += static_cast<char>(code);
    const std::u16string units = cp437ToUtf16(every);
    // Stops the test on a wrong size, because the loop below indexes 256 units.
    ASSERT_EQ(units.size(), 256u);
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(units[code], cp437ToUnicode(static_cast<std::uint8_t>(code))) << "code " << code;
    }
}

// A window that delivers typed text as UTF-16 units hands each unit over on its own: a
// surrogate half is no character of any CP437 glyph, so a character outside the Basic
// Multilingual Plane gives no key, like any other character without a code.
TEST(Cp437, Utf16UnitsOfTypedCharacters) {
    struct Row {
        char16_t unit;
        std::optional<std::uint8_t> code;
    };
    // 0xD83D and 0xDE00 are the two halves of U+1F600; 0xDBFF and 0xDC00 are the last high and the
    // first low surrogate.
    const std::vector<Row> rows = {
        {u'a', 'a'},
        {u'\r', 13},
        {u'\b', 8},
        {u'\x1B', 27},
        {u'\u00E9', 0x82},
        {u'\u00DF', 0xE1},
        {u'\u263A', 0x01},
        {u'\u20AC', std::nullopt},
        {0xD83D, std::nullopt},
        {0xDE00, std::nullopt},
        {0xDBFF, std::nullopt},
        {0xDC00, std::nullopt},
        {0, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(unicodeToCp437(static_cast<char32_t>(row.unit)), row.code)
            << "unit " << static_cast<int>(row.unit);
    }
}

// A sequence that is valid so far but cut asks for more with length 0. An invalid one reports
// length 1 however many bytes are wrong, so a caller that steps by the length tries again at the
// very next byte: after E2 in E2 98 41 it goes on at 98.
TEST(Cp437, Utf8Decoding) {
    using Status = Utf8Step::Status;
    struct Row {
        std::string bytes;
        Status status;
        char32_t character;
        std::size_t length;
    };
    // E2 98 BA carries the bits 0x2, 0x18 and 0x3A: 0x2000 + 0x600 + 0x3A = 0x263A. Literals
    // before an A are split because the A would otherwise be read as part of the hex escape.
    const std::vector<Row> rows = {
        {"A", Status::Complete, U'A', 1},
        {"\xC3\xA9x", Status::Complete, 0xE9, 2},
        {"\xC2\x80", Status::Complete, 0x80, 2},
        {"\xDF\xBF", Status::Complete, 0x7FF, 2},
        {"\xE0\xA0\x80", Status::Complete, 0x800, 3},
        {"\xE2\x98\xBA", Status::Complete, 0x263A, 3},
        {"\xED\x9F\xBF", Status::Complete, 0xD7FF, 3},
        {"\xEF\xBF\xBF", Status::Complete, 0xFFFF, 3},
        {"\xF0\x90\x80\x80", Status::Complete, 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", Status::Complete, 0x10FFFF, 4},
        {"\xC3", Status::NeedMore, 0, 0},
        {"\xE2\x98", Status::NeedMore, 0, 0},
        {"\xF0\x9F\x98", Status::NeedMore, 0, 0},
        {"\x80", Status::Invalid, 0, 1},
        {"\xBF", Status::Invalid, 0, 1},
        {"\xC0\x80", Status::Invalid, 0, 1},          // overlong
        {"\xC1\xBF", Status::Invalid, 0, 1},          // overlong
        {"\xE0\x9F\xBF", Status::Invalid, 0, 1},      // overlong
        {"\xED\xA0\x80", Status::Invalid, 0, 1},      // surrogate
        {"\xF0\x8F\xBF\xBF", Status::Invalid, 0, 1},  // overlong
        {"\xF4\x90\x80\x80", Status::Invalid, 0, 1},  // above U+10FFFF
        {"\xF5\x80\x80\x80", Status::Invalid, 0, 1},
        {"\xFF", Status::Invalid, 0, 1},
        {"\xC3"
         "A",
         Status::Invalid, 0, 1},
        {"\xE2\x98"
         "A",
         Status::Invalid, 0, 1},
    };
    for (const Row& row : rows) {
        const Utf8Step step = decodeUtf8(row.bytes);
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        EXPECT_EQ(step.status, row.status);
        EXPECT_EQ(step.character, row.character);
        EXPECT_EQ(step.length, row.length);
    }
}

}  // namespace
}  // namespace quillbrook
