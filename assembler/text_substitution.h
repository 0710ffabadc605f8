// Textual replacement of whole names in a line, for macro parameters and EQU. Quoted text and
// numbers ($AB, 0FFh) are copied as they are, so only real names are replaced.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "scanner.h"
#include "symbol_name.h"

namespace asm6 {

enum class SubstituteStatus { Unchanged, Changed, TooLong };

namespace substitution {

// What a character starts, for the walk over a line: one table lookup for each.
enum Start : std::uint8_t { OTHER, NAME, NUMBER, QUOTE };
inline constexpr std::array<std::uint8_t, 256> STARTS = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t classes = CHAR_CLASSES[c];
        if ((classes & CHAR_NAME_START) != 0 || c == '.') {
            table[c] = NAME;
        } else if (c == '$' || c == '%' || (classes & CHAR_DIGIT) != 0) {
            table[c] = NUMBER;
        } else if (c == '"' || c == '\'') {
            table[c] = QUOTE;
        }
    }
    return table;
}();

}  // namespace substitution

// Calls found(start, end) for every name in text, in order; false from found stops the walk.
template <class Found>
void forEachName(std::string_view text, Found&& found) {
    const char* d = text.data();
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n) {
        switch (substitution::STARTS[static_cast<unsigned char>(d[p])]) {
            case substitution::NAME: {
                std::size_t start = p;
                ++p;
                while (p < n && isNameChar(d[p])) ++p;
                if (!found(start, p)) return;
                break;
            }
            case substitution::NUMBER:  // its letters are no name: $AB, 0FFh
                ++p;
                while (p < n && isNameChar(d[p])) ++p;
                break;
            case substitution::QUOTE: {
                const char quote = d[p];
                std::size_t q = p + 1;
                while (q < n && d[q] != quote) q += (d[q] == '\\') ? 2 : 1;
                p = q < n ? q + 1 : n;
                break;
            }
            default:
                ++p;
                break;
        }
    }
}

// Copies text to out with every name for which replacement(name) (a SymbolName) gives a
// non-null std::string_view* replaced by that text. TooLong when out would pass limit bytes.
template <class Replacement>
SubstituteStatus substituteNames(std::string_view text, Replacement&& replacement, std::string& out,
                                 std::size_t limit) {
    out.clear();
    bool changed = false;
    bool tooLong = false;
    std::size_t copiedTo = 0;  // text[copiedTo, ...) is still to be copied
    forEachName(text, [&](std::size_t start, std::size_t end) {
        const std::string_view* with =
            replacement(SymbolName(text.substr(start, end - start), text.data()));
        if (with == nullptr) return true;
        out.append(text.data() + copiedTo, start - copiedTo);
        if (out.size() + with->size() > limit) {
            tooLong = true;
            return false;
        }
        out.append(*with);
        copiedTo = end;
        changed = true;
        return true;
    });
    if (tooLong) return SubstituteStatus::TooLong;
    if (!changed) return SubstituteStatus::Unchanged;
    out.append(text.data() + copiedTo, text.size() - copiedTo);
    return out.size() > limit ? SubstituteStatus::TooLong : SubstituteStatus::Changed;
}

}  // namespace asm6
