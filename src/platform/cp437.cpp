/*
 * Converts between 8-bit character codes and Unicode with one 256-entry glyph table, read by index
 * in one direction and searched in the other. Text going out passes each code through the table
 * and is then encoded as UTF-8 or UTF-16; text coming in is decoded one UTF-8 character at a time
 * and each character is looked up. A short alias list widens only the incoming direction. Nothing
 * here keeps state between calls, and the tables are constant.
 */
#include "platform/cp437.h"

#include <array>

namespace quillbrook {

namespace {

// The glyph of every code. 0 is blank like 32; 1 to 31 and 127 are the pictures of the
// original character generator rather than control functions.
constexpr std::array<char32_t, 256> CP437_GLYPHS = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// Characters that keyboards and fonts give for a glyph the table spells otherwise.
struct Alias {
    char32_t character;
    std::uint8_t code;
};
// Consulted only when the table itself has no match, and only towards codes: Greek beta gives
// 0xE1, but 0xE1 still shows as the sharp s.
constexpr std::array<Alias, 5> CP437_ALIASES = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x2211, 0xE4},  // n-ary sum for sigma
    {0x2208, 0xEE},  // element of for epsilon
}};

}  // namespace

// An 8-bit index cannot leave the 256 entries, so no range check is needed.
char32_t cp437ToUnicode(std::uint8_t code) { return CP437_GLYPHS[code]; }

std::optional<std::uint8_t> unicodeToCp437(char32_t character) {
    if (character == 0) return std::nullopt;
    // Control characters return here as well, so U+0007 gives 7 without a search. Its picture
    // U+2022 also gives 7, but through the loop over the low codes.
    if (character < 0x80) return static_cast<std::uint8_t>(character);
    for (int code = 0x80; code < 256; ++code) {
        if (CP437_GLYPHS[code] == character) return static_cast<std::uint8_t>(code);
    }
    // Starts at 1 because code 0 shares its blank with 32, and U+0020 has already returned as 32.
    for (int code = 1; code < 0x20; ++code) {
        if (CP437_GLYPHS[code] == character) return static_cast<std::uint8_t>(code);
    }
    if (character == CP437_GLYPHS[0x7F]) return std::uint8_t{0x7F};
    for (const Alias& alias : CP437_ALIASES) {
        if (alias.character == character) return alias.code;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> typedCharacterCode(char32_t character) {
    const std::optional<std::uint8_t> code = unicodeToCp437(character);
    // A character below 0x80 is its own code, so a real Enter (U+000D) passes as 13. The note
    // U+266A also maps to 13, but goes on to the switch and is dropped there.
    if (!code || character < 0x80) return code;
    switch (*code) {
        case 7:
        case 8:
        case 9:
        case 10:
        case 13:
            return std::nullopt;
        default:
            return code;
    }
}

// The high bits of the first byte tell the length, and each following byte carries six bits behind
// the mark 0x80. U+00E9 becomes C3 A9, and U+2551 becomes E2 95 91.
void appendUtf8(std::string& out, char32_t character) {
    // Surrogates and values past the end of Unicode have no valid UTF-8 form; the replacement
    // character goes out as EF BF BD instead.
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        character = 0xFFFD;
    }
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

std::string cp437ToUtf8(std::string_view codes) {
    std::string out;
    // A lower bound: glyphs outside ASCII take two or three bytes, so the string may still grow.
    out.reserve(codes.size());
    for (char c : codes) appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string utf8ToCp437(std::string_view text) {
    std::string codes;
    codes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Step step = decodeUtf8(text.substr(i));
        // NeedMore counts like Invalid here, since text is all there is. Just one byte is taken,
        // not the whole failed sequence, so decoding resumes at the next one: C3 41 gives the code
        // C3 and then "A".
        if (step.status != Utf8Step::Status::Complete) {
            codes += text[i];
            ++i;
            continue;
        }
        const std::optional<std::uint8_t> code = unicodeToCp437(step.character);
        codes += code ? static_cast<char>(*code) : '?';
        i += step.length;
    }
    return codes;
}

std::u16string cp437ToUtf16(std::string_view codes) {
    std::u16string out;
    out.reserve(codes.size());
    for (char c : codes) {
        out += static_cast<char16_t>(cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
    return out;
}

// Takes the payload bits of the first byte, then shifts in six bits from each following byte. The
// first byte is read without a size check, which is why bytes must not be empty.
Utf8Step decodeUtf8(std::string_view bytes) {
    using Status = Utf8Step::Status;
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byteAt(0);
    if (lead < 0x80) return {Status::Complete, lead, 1};

    std::size_t length = 0;
    char32_t character = 0;
    // The smallest value of each length, and the range the second byte must lie in, so that
    // overlong forms, surrogates and values above U+10FFFF are refused at the earliest byte.
    std::uint8_t secondLow = 0x80, secondHigh = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte characters start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        // After E0 a second byte below A0 would give a value under 0x800, which fits two bytes;
        // after ED one above 9F would give a surrogate.
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        // After F0 a second byte below 90 would give a value under 0x10000, which fits three
        // bytes; after F4 one above 8F would pass 0x10FFFF.
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        // Reached by the continuation bytes 80 to BF and by C0, C1 and F5 to FF.
        return {Status::Invalid, 0, 1};
    }

    for (std::size_t i = 1; i < length; ++i) {
        // The bytes before this point have passed their range checks, so NeedMore is given only
        // for a beginning that can still become a character: E0 alone needs more, while E0 80 is
        // Invalid.
        if (i >= bytes.size()) return {Status::NeedMore, 0, 0};
        const std::uint8_t next = byteAt(i);
        const std::uint8_t low = i == 1 ? secondLow : 0x80;
        const std::uint8_t high = i == 1 ? secondHigh : 0xBF;
        if (next < low || next > high) return {Status::Invalid, 0, 1};
        // For E2 98 BA the value grows from 2 to 0x98 and then to 0x263A.
        character = (character << 6) | (next & 0x3F);
    }
    return {Status::Complete, character, length};
}

}  // namespace quillbrook
