/*
 * Collects the lines of a listing and turns them into text once the output bytes exist. Each noted
 * line becomes an entry with offsets into one shared text buffer and a range of the output, and
 * the bytes themselves are read only in render(). clear() also resets the cut-short flag, so
 * noting can begin anew.
 */
#include "listing.h"

#include <cstdio>

namespace asm6 {

namespace {

constexpr std::size_t MAX_TEXT_BYTES = 64u * 1024u * 1024u;
constexpr std::size_t MAX_ENTRIES = 2'000'000;
constexpr std::size_t MAX_LINE_SHOWN = 400;
constexpr std::uint64_t BYTES_SHOWN = 8;

}  // namespace

void Listing::clear() {
    entries_.clear();
    texts_.clear();
    truncated_ = false;
}

void Listing::note(std::int64_t address, std::uint64_t outputStart, std::uint64_t outputLength,
                   std::string_view text) {
    // Once one line is refused, later ones are too, even if they would fit: what is listed is an
    // unbroken beginning.
    if (truncated_) return;
    if (text.size() > MAX_LINE_SHOWN) text = text.substr(0, MAX_LINE_SHOWN);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    if (texts_.size() + text.size() > MAX_TEXT_BYTES || entries_.size() >= MAX_ENTRIES) {
        truncated_ = true;
        return;
    }
    entries_.push_back({address, outputStart, outputLength, texts_.size(), text.size()});
    texts_.append(text);
}

void Listing::extendLast(std::uint64_t outputStart, std::uint64_t outputLength) {
    if (entries_.empty() || outputLength == 0) return;
    Entry& e = entries_.back();
    // Only bytes that continue the entry's range are taken: an entry at 100 of length 3 grows when
    // outputStart is 103.
    if (e.outputStart + e.outputLength == outputStart) e.outputLength += outputLength;
}

std::string Listing::render(const std::vector<std::uint8_t>& output) const {
    std::string out;
    out.reserve(texts_.size() + entries_.size() * 40);
    char buffer[64];
    for (const Entry& e : entries_) {
        int n = std::snprintf(buffer, sizeof buffer, "%04llX ",
                              static_cast<unsigned long long>(e.address & 0xFFFFFFFF));
        out.append(buffer, static_cast<std::size_t>(n));
        std::string bytes;
        for (std::uint64_t i = 0; i < e.outputLength && i < BYTES_SHOWN; ++i) {
            std::snprintf(buffer, sizeof buffer, " %02X", output[e.outputStart + i]);
            bytes += buffer;
        }
        if (e.outputLength > BYTES_SHOWN) bytes += " ..";
        // Pads to 27 columns, eight bytes of three characters plus the three of " ..", so that the
        // texts line up.
        bytes.resize(3 * BYTES_SHOWN + 3, ' ');
        out += bytes;
        out += "  ";
        out.append(texts_, e.textOffset, e.textLength);
        out += '\n';
    }
    if (truncated_) out += "; listing cut short: too long\n";
    return out;
}

}  // namespace asm6
