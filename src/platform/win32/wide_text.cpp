/*
 * Widens code page 437 text by way of UTF-16, splitting it where line feeds must survive.
 */
#include "platform/win32/wide_text.h"

#include "platform/cp437.h"

namespace quillbrook {

std::wstring wideText(std::string_view codes) {
    const std::u16string units = cp437ToUtf16(codes);
    return std::wstring(units.begin(), units.end());
}

std::wstring wideLines(std::string_view text) {
    std::wstring out;
    for (;;) {
        const std::size_t end = text.find('\n');
        // Without a further line feed end is npos, and substr takes the whole rest.
        out += wideText(text.substr(0, end));
        if (end == std::string_view::npos) return out;
        out += L'\n';
        text.remove_prefix(end + 1);
    }
}

}  // namespace quillbrook
