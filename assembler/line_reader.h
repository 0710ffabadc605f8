// Reads the lines of one source: from text held in memory, or from a file read in large
// blocks, so that a big source never has to sit in memory whole. A line is the text up to (not
// including) its '\n'; it stays valid until the next call of next().
#pragma once

#include <cstdio>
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

    void openText(std::string_view text);
    // False when the file cannot be opened.
    bool openFile(const std::string& path);
    void close();
    // The next line; false at the end (or after a read error, see failed()).
    bool next(std::string_view& line);
    bool failed() const { return failed_; }

  private:
    bool fill();
    void grow(std::size_t size);

    std::string_view text_;  // memory: the text and the next byte to read
    std::size_t offset_ = 0;
    std::FILE* file_ = nullptr;  // file: the block buffer and its unread bytes [start_, end_)
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// Opens a file for reading in binary mode; nullptr when it cannot be opened.
std::FILE* openForReading(const std::string& path);

}  // namespace asm6
