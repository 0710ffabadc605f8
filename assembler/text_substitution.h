// Textual replacement of whole names in a line, for macro parameters and EQU. Quoted text and
// numbers ($AB, 0FFh) are copied as they are, so only real names are replaced.
#pragma once

#include <string>
#include <string_view>

#include "scanner.h"

namespace asm6 {

enum class SubstituteStatus { Unchanged, Changed, TooLong };

// Copies text to out with every name for which replacement(name) gives a non-null
// std::string_view* replaced by that text. TooLong when out would pass limit bytes.
template <class Replacement>
SubstituteStatus substituteNames(std::string_view text, Replacement&& replacement, std::string& out,
                                 std::size_t limit) {
    out.clear();
    bool changed = false;
    std::size_t p = 0;
    std::size_t copiedTo = 0;  // text[copiedTo, p) is still to be copied
    auto flush = [&](std::size_t upTo) {
        out.append(text.data() + copiedTo, upTo - copiedTo);
        copiedTo = upTo;
    };
    while (p < text.size()) {
        char c = text[p];
        if (c == '"' || c == '\'') {
            std::size_t q = p + 1;
            while (q < text.size() && text[q] != c) q += (text[q] == '\\') ? 2 : 1;
            p = q < text.size() ? q + 1 : text.size();
            continue;
        }
        if (c == '$' || c == '%' || isDigit(c)) {  // a number: its letters are no name
            ++p;
            while (p < text.size() && isNameChar(text[p])) ++p;
            continue;
        }
        if (isNameStart(c) || c == '.') {
            std::size_t start = p++;
            while (p < text.size() && isNameChar(text[p])) ++p;
            const std::string_view* with = replacement(text.substr(start, p - start));
            if (with != nullptr) {
                flush(start);
                if (out.size() + with->size() > limit) return SubstituteStatus::TooLong;
                out.append(*with);
                copiedTo = p;
                changed = true;
            }
            continue;
        }
        ++p;
    }
    if (!changed) return SubstituteStatus::Unchanged;
    flush(text.size());
    return out.size() > limit ? SubstituteStatus::TooLong : SubstituteStatus::Changed;
}

}  // namespace asm6
