// Reads the lines of one source: from text held in memory, or from a file read in large
// blocks, so that a big source never has to sit in memory whole. A line is the text up to (not
// including) its '\n'; it stays valid until the next call of next().
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace asm6 {

class LineReader {
  public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    // For a container of frames; the unread bytes move with the buffer that holds them.
    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&&) = delete;

    void openText(std::string_view text);
    // False when the file cannot be opened. expectedBytes, its size when last looked at, only
    // chooses the size of the reads.
    bool openFile(const std::string& path, std::uint64_t expectedBytes);
    void close();
    // The next line; false at the end (or after a read error, see failed()). Every line but
    // the last of a block is found here; most without a call.
    bool next(std::string_view& line) { return nextInBuffer(line) || nextAtEnd(line); }
    // The same for a line that ends among the bytes read already; false (nothing read) when
    // none does.
    bool nextInBuffer(std::string_view& line) {
        const char* newline = lineEndIn(start_, end_);
        if (newline == nullptr) return false;
        line = std::string_view(start_, static_cast<std::size_t>(newline - start_));
        start_ = newline + 1;
        return true;
    }
    // The unread bytes of the buffer, for a loop that reads many lines of it in one go and
    // keeps its place in a register: lines are taken with lineEndIn, the place given back with
    // setUnread before anything else reads.
    const char* unread() const { return start_; }
    const char* unreadEnd() const { return end_; }
    void setUnread(const char* p) { start_ = p; }
    // The '\n' that ends the line at p among the bytes [p, end), or nullptr.
    [[gnu::always_inline]] static const char* lineEndIn(const char* p, const char* end) {
        const char* newline = shortLineEnd(p, end);
        if (newline != nullptr) return newline;
        return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    }
    bool failed() const { return failed_; }

  private:
    // The '\n' among the next 32 unread bytes, looked at 16 at a time while 16 are left; nullptr
    // when not found so. Most lines are shorter, and a compare of 16 bytes at once costs less
    // than the call of memchr.
    [[gnu::always_inline]] static const char* shortLineEnd(const char* start, const char* end) {
#if defined(__SSE2__) && defined(__GNUC__)
        using Bytes = char __attribute__((vector_size(16)));
        auto newlineIn16 = [](const char* p) {  // a bit for each byte that is '\n'
            Bytes bytes;
            std::memcpy(&bytes, p, sizeof bytes);
            return static_cast<unsigned>(__builtin_ia32_pmovmskb128(bytes == '\n'));
        };
        const std::ptrdiff_t left = end - start;
        if (left < 16) return nullptr;
        if (const unsigned mask = newlineIn16(start)) return start + __builtin_ctz(mask);
        if (left < 32) return nullptr;
        if (const unsigned mask = newlineIn16(start + 16)) return start + 16 + __builtin_ctz(mask);
        return nullptr;
#else
        return nullptr;
#endif
    }
    // No '\n' among the unread bytes: reads more of the file, or gives the last line.
    bool nextAtEnd(std::string_view& line);
    bool fill();
    void grow(std::size_t size);

    // The unread bytes [start_, end_): of the text in memory, or of the file's block buffer.
    // They never point nowhere, so the search needs no check first.
    static constexpr char NOTHING[1] = {'\0'};
    const char* start_ = NOTHING;
    const char* end_ = NOTHING;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// Opens a file for reading in binary mode; nullptr when it cannot be opened.
std::FILE* openForReading(const std::string& path);

}  // namespace asm6
