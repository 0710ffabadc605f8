// The listing: for every assembled line its address, the bytes it emitted and its text. Lines
// are noted during each pass and rendered only after the last one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asm6 {

class Listing {
  public:
    void clear();
    void note(std::int64_t address, std::uint64_t outputStart, std::uint64_t outputLength,
              std::string_view text);
    // Adds bytes emitted by lines not listed themselves (a macro's expansion) to the last
    // entry, when they follow its own.
    void extendLast(std::uint64_t outputStart, std::uint64_t outputLength);
    // "ADDR  BYTES  TEXT" lines, the bytes taken from output.
    std::string render(const std::vector<std::uint8_t>& output) const;

  private:
    struct Entry {
        std::int64_t address;
        std::uint64_t outputStart;
        std::uint64_t outputLength;
        std::size_t textOffset;
        std::size_t textLength;
    };
    std::vector<Entry> entries_;
    std::string texts_;
    bool truncated_ = false;
};

}  // namespace asm6
