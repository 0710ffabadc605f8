// Builds the 8x16 code page 437 font of the Windows window from GNU Unifont's unifont.hex: each
// code's glyph is the Unifont glyph of the character that the program's own CP437 table shows
// for it. Writes the C++ definition of CP437_FONT and the same 4096 bytes as a raw file (16 rows
// per code, top to bottom, bit 7 the leftmost pixel) for the tests that read the screen back.
//
//   cp437_font_generator UNIFONT_HEX OUT_CPP OUT_RAW
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/cp437.h"

namespace {

using Glyph = std::array<std::uint8_t, 16>;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A Unifont glyph is 32 hex digits (8 pixels wide) or 64 (16 wide). A wide one becomes 8 wide by
// OR-ing each pair of neighbouring pixels, which keeps every line of a picture visible.
bool parseGlyph(const std::string& digits, Glyph& glyph) {
    const bool wide = digits.size() == 64;
    if (digits.size() != 32 && !wide) return false;
    for (char c : digits) {
        if (hexDigit(c) < 0) return false;
    }
    const std::size_t perRow = wide ? 4 : 2;
    for (std::size_t row = 0; row < 16; ++row) {
        unsigned bits = 0;
        for (std::size_t i = 0; i < perRow; ++i) {
            bits = bits << 4 | static_cast<unsigned>(hexDigit(digits[row * perRow + i]));
        }
        if (wide) {
            unsigned narrow = 0;
            for (int pixel = 0; pixel < 8; ++pixel) {
                if (bits >> (14 - 2 * pixel) & 3u) narrow |= 0x80u >> pixel;
            }
            bits = narrow;
        }
        glyph[row] = static_cast<std::uint8_t>(bits);
    }
    return true;
}

// The glyphs of the wanted characters only: the file holds some 57000.
bool readUnifont(const char* path, const std::map<char32_t, int>& wanted,
                 std::map<char32_t, Glyph>& glyphs) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        char32_t character = 0;
        bool number = colon > 0 && colon <= 6;
        for (std::size_t i = 0; number && i < colon; ++i) {
            const int digit = hexDigit(line[i]);
            number = digit >= 0;
            character = character << 4 | static_cast<char32_t>(digit);
        }
        if (!number || !wanted.count(character)) continue;
        std::string digits = line.substr(colon + 1);
        while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' '))
            digits.pop_back();
        Glyph glyph{};
        if (!parseGlyph(digits, glyph)) {
            std::fprintf(stderr, "%s: bad glyph for U+%04X\n", path,
                         static_cast<unsigned>(character));
            return false;
        }
        glyphs[character] = glyph;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s UNIFONT_HEX OUT_CPP OUT_RAW OUT_CHARACTERS\n", argv[0]);
        return 2;
    }
    std::array<char32_t, 256> characters{};
    std::map<char32_t, int> wanted;
    for (int code = 0; code < 256; ++code) {
        characters[code] = quillbrook::cp437ToUnicode(static_cast<std::uint8_t>(code));
        wanted[characters[code]] = code;
    }
    std::map<char32_t, Glyph> glyphs;
    if (!readUnifont(argv[1], wanted, glyphs)) return 1;

    std::array<Glyph, 256> font{};
    for (int code = 0; code < 256; ++code) {
        const auto found = glyphs.find(characters[code]);
        if (found == glyphs.end()) {
            std::fprintf(stderr, "%s has no glyph for U+%04X (code %d)\n", argv[1],
                         static_cast<unsigned>(characters[code]), code);
            return 1;
        }
        font[code] = found->second;
    }
    // Blank whatever the font draws for the space.
    font[0] = Glyph{};
    font[32] = Glyph{};

    std::ofstream cpp(argv[2], std::ios::binary);
    cpp << "// Generated at build time from " << argv[1] << " by cp437_font_generator.\n"
        << "#include \"platform/win32/cp437_font.h\"\n\n"
        << "namespace quillbrook {\n\n"
        << "const unsigned char CP437_FONT[256][16] = {\n";
    for (int code = 0; code < 256; ++code) {
        char text[16];
        cpp << "    {";
        for (int row = 0; row < 16; ++row) {
            std::snprintf(text, sizeof text, "%s0x%02X", row ? ", " : "", font[code][row]);
            cpp << text;
        }
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(characters[code]));
        cpp << "},  // " << code << " " << text << "\n";
    }
    cpp << "};\n\n}  // namespace quillbrook\n";
    std::ofstream raw(argv[3], std::ios::binary);
    for (const Glyph& glyph : font) {
        raw.write(reinterpret_cast<const char*>(glyph.data()),
                  static_cast<std::streamsize>(glyph.size()));
    }
    std::ofstream text(argv[4], std::ios::binary);
    for (char32_t character : characters) {
        std::string line;
        quillbrook::appendUtf8(line, character);
        text << line << '\n';
    }
    cpp.close();
    raw.close();
    text.close();
    if (!cpp || !raw || !text) {
        std::fprintf(stderr, "cannot write the generated files\n");
        return 1;
    }
    return 0;
}
