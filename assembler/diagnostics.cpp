/*
 * Collects the errors and warnings of a pass in capped lists with uncapped totals, and turns them
 * into text. A definite error goes into two lists, so it survives when value errors have filled
 * the general one. Formatting works on single messages and shares no state with the collector.
 */
#include "diagnostics.h"

#include <algorithm>

#include "assembly_limits.h"

namespace asm6 {

bool Diagnostics::wantsMore(bool definite) const {
    return kept_.size() < MAX_REPORTED_ERRORS ||
           (definite && keptDefinite_.size() < MAX_REPORTED_ERRORS);
}

void Diagnostics::add(Diagnostic d) {
    ++total_;
    if (d.definite) {
        ++definite_;
        // Copies d, because the general list below may move from it.
        if (keptDefinite_.size() < MAX_REPORTED_ERRORS) keptDefinite_.push_back(d);
    }
    if (kept_.size() < MAX_REPORTED_ERRORS) kept_.push_back(std::move(d));
}

void Diagnostics::addWarning(Diagnostic d) {
    ++warningTotal_;
    if (warnings_.size() < MAX_REPORTED_ERRORS) warnings_.push_back(std::move(d));
}

void Diagnostics::clear() {
    kept_.clear();
    keptDefinite_.clear();
    warnings_.clear();
    total_ = 0;
    definite_ = 0;
    warningTotal_ = 0;
}

void Diagnostics::keepOnlyDefinite() {
    // Total and list must change together, or count() would still include the dropped value
    // errors; warnings stay.
    kept_ = std::move(keptDefinite_);
    keptDefinite_.clear();
    total_ = definite_;
}

namespace {

std::string located(const std::string& file, std::uint32_t line, std::string_view kind) {
    std::string text = file.empty() ? std::string("asm6") : file;
    if (!file.empty() && line > 0) text += ":" + std::to_string(line);
    text += ": ";
    text += kind;
    text += ": ";
    return text;
}

}  // namespace

std::string formatDiagnostic(const Diagnostic& d) {
    std::string text = located(d.file, d.line, "error") + d.message;
    for (const ExpansionNote& n : d.notes) {
        text += "\n" + located(n.file, n.line, "note") + "in the expansion of " +
                quoteSource(n.name) + " called here";
    }
    return text;
}

std::string formatWarning(const Diagnostic& d) {
    return located(d.file, d.line, "warning") + d.message;
}

std::string quoteSource(std::string_view text) {
    constexpr std::size_t LIMIT = 40;
    std::string out = "'";
    std::size_t shown = 0;
    for (char c : text) {
        // Tested before a byte is added, so 40 bytes appear whole and a 41st becomes "...". An
        // escape counts as one byte: a tab gives \x09.
        if (shown == LIMIT) {
            out += "...";
            break;
        }
        // Plain char may be signed; bytes from 0x80 up would then give negative indexes into
        // DIGITS.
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
