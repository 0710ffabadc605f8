#include "diagnostics.h"

#include <algorithm>

#include "assembly_limits.h"

namespace asm6 {

bool Diagnostics::wantsMore() const { return kept_.size() < MAX_REPORTED_ERRORS; }

void Diagnostics::add(std::string file, std::uint32_t line, std::string message, bool definite) {
    ++total_;
    if (definite) ++definite_;
    if (wantsMore()) kept_.push_back({std::move(file), line, std::move(message), definite});
}

void Diagnostics::clear() {
    kept_.clear();
    total_ = 0;
    definite_ = 0;
}

void Diagnostics::keepOnlyDefinite() {
    std::erase_if(kept_, [](const Diagnostic& d) { return !d.definite; });
    total_ = definite_;
}

std::string formatDiagnostic(const Diagnostic& d) {
    std::string text = d.file.empty() ? std::string("asm6") : d.file;
    if (!d.file.empty() && d.line > 0) text += ":" + std::to_string(d.line);
    text += ": error: ";
    text += d.message;
    return text;
}

std::string quoteSource(std::string_view text) {
    constexpr std::size_t LIMIT = 40;
    std::string out = "'";
    std::size_t shown = 0;
    for (char c : text) {
        if (shown == LIMIT) {
            out += "...";
            break;
        }
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            static const char DIGITS[] = "0123456789ABCDEF";
            out += "\\x";
            out += DIGITS[u >> 4];
            out += DIGITS[u & 15];
        } else {
            out += c;
        }
        ++shown;
    }
    out += "'";
    return out;
}

}  // namespace asm6
