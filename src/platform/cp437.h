// The character codes of the program and the Unicode text of the system: each 8-bit code is
// shown as its code page 437 glyph (1 to 31 and 127 as the CP437 pictures, 0 and 32 blank), the
// 8-bit text of a path, title or argument becomes UTF-8 through the same table, and a typed
// Unicode character becomes the code whose glyph it is. Plus the UTF-8 encoding and decoding
// that these conversions need. Portable: no system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillbrook {

// The Unicode character of the glyph shown for code (code 0 shows as a blank, U+0020).
char32_t cp437ToUnicode(std::uint8_t code);

// The code of a typed character: ASCII and the control characters U+0001 to U+001F and U+007F
// are their own codes, every other character the code whose CP437 glyph it is (a few look-alike
// letters too, such as Greek beta for the sharp s of code 225). No code for U+0000 and for
// characters without a CP437 glyph.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// The key of a typed character: unicodeToCp437, except that the picture of a code that edits an
// answer or ends it (7, 8, 9, 10 and 13: the note is not Enter, the inverse bullet not
// Backspace) gives no key, so that a name holding those pictures cannot act on the answer. The
// control characters themselves stay their own codes.
std::optional<std::uint8_t> typedCharacterCode(char32_t character);

// Appends the UTF-8 bytes of character (an invalid code point becomes U+FFFD).
void appendUtf8(std::string& out, char32_t character);

// 8-bit text as UTF-8, each code through cp437ToUnicode: what the system sees of a path, an
// argument or a title, and what a screen dump shows.
std::string cp437ToUtf8(std::string_view codes);

// UTF-8 text of the system (what a program wrote) as 8-bit codes: each character through
// unicodeToCp437, control characters as their own codes; a character without a code becomes
// '?', and a byte that begins no well-formed character (also a character cut at the end) is
// the code of the same value.
std::string utf8ToCp437(std::string_view text);
// 8-bit text as UTF-16, each code through cp437ToUnicode (every glyph lies in the Basic
// Multilingual Plane, so one unit per code): what a system with UTF-16 names sees.
std::u16string cp437ToUtf16(std::string_view codes);

// One step of decoding UTF-8 from the start of some bytes.
struct Utf8Step {
    enum class Status : std::uint8_t {
        Complete,  // character holds a well-formed character of length bytes
        NeedMore,  // the bytes are a well-formed beginning that the next bytes may complete
        Invalid,   // the first byte begins no well-formed character
    };
    Status status = Status::Invalid;
    char32_t character = 0;
    std::size_t length = 0;
};

// Decodes the character at the start of bytes (not empty). Overlong forms, surrogates and
// values above U+10FFFF are Invalid.
Utf8Step decodeUtf8(std::string_view bytes);

}  // namespace quillbrook
