// Textual replacement of whole names in a line, for macro parameters and EQU. Quoted text and
// numbers ($AB, 0FFh) are copied as they are, so only real names are replaced.
#pragma once

#include <string>
#include <string_view>

#include "scanner.h"

namespace asm6 {

enum class SubstituteStatus { Unchanged, Changed, TooLong };

// Calls found(start, end) for every name in text, in order; false from found stops the walk.
template <class Found>
void forEachName(std::string_view text, Found&& found) {
    std::size_t p = 0;
    while (p < text.size()) {
        char c = text[p];
        if (isNameStart(c) || c == '.') {
            std::size_t start = p++;
            while (p < text.size() && isNameChar(text[p])) ++p;
            if (!found(start, p)) return;
            continue;
        }
        if (c == '$' || c == '%' || isDigit(c)) {  // a number: its letters are no name
            ++p;
            while (p < text.size() && isNameChar(text[p])) ++p;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t q = p + 1;
            while (q < text.size() && text[q] != c) q += (text[q] == '\\') ? 2 : 1;
            p = q < text.size() ? q + 1 : text.size();
            continue;
        }
        ++p;
    }
}

// Copies text to out with every name for which replacement(name) gives a non-null
// std::string_view* replaced by that text. TooLong when out would pass limit bytes.
template <class Replacement>
SubstituteStatus substituteNames(std::string_view text, Replacement&& replacement, std::string& out,
                                 std::size_t limit) {
    out.clear();
    bool changed = false;
    bool tooLong = false;
    std::size_t copiedTo = 0;  // text[copiedTo, ...) is still to be copied
    forEachName(text, [&](std::size_t start, std::size_t end) {
        const std::string_view* with = replacement(text.substr(start, end - start));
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
