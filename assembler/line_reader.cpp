#include "line_reader.h"

#include <algorithm>
#include <cstring>

#include "host_files.h"

namespace asm6 {

namespace {

// A small source is read a page at a time: the first touch of a page (a fault) costs more than
// several reads. A larger one is read in larger blocks, so that its reads stay few.
constexpr std::size_t BLOCK_BYTES = 4 * 1024;
constexpr std::size_t LARGE_BLOCK_BYTES = 16 * 1024;
constexpr std::uint64_t LARGE_SOURCE_BYTES = 64 * 1024;
constexpr std::size_t MIN_BLOCK_BYTES = 256;

}  // namespace

std::FILE* openForReading(const std::string& path) { return openHostFile(path, "rb"); }

LineReader::~LineReader() { close(); }

LineReader::LineReader(LineReader&& other) noexcept
    : start_(other.start_),
      end_(other.end_),
      file_(other.file_),
      buffer_(std::move(other.buffer_)),
      capacity_(other.capacity_),
      eof_(other.eof_),
      failed_(other.failed_) {
    other.file_ = nullptr;
    other.start_ = other.end_ = NOTHING;
    other.capacity_ = 0;
    other.eof_ = other.failed_ = false;
}

void LineReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    start_ = end_ = NOTHING;
    eof_ = failed_ = false;
}

void LineReader::openText(std::string_view text) {
    close();
    if (!text.empty()) {
        start_ = text.data();
        end_ = text.data() + text.size();
    }
}

bool LineReader::openFile(const std::string& path, std::uint64_t expectedBytes) {
    close();
    file_ = openForReading(path);
    if (file_ == nullptr) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);  // reads go straight into our block
    std::size_t block = expectedBytes < LARGE_SOURCE_BYTES ? BLOCK_BYTES : LARGE_BLOCK_BYTES;
    // A file smaller than a block is read whole, with room for one byte more (so that the
    // first read already meets its end), in a buffer no larger than that.
    if (expectedBytes < block) {
        block = std::max(MIN_BLOCK_BYTES,
                         static_cast<std::size_t>(expectedBytes + 64) & ~std::size_t{63});
    }
    if (capacity_ < block) grow(block);
    start_ = end_ = buffer_.get();
    return true;
}

// Room for size bytes, keeping the unread ones at the front; the new bytes are not cleared,
// since reads fill them before they are looked at.
void LineReader::grow(std::size_t size) {
    auto bigger = std::make_unique_for_overwrite<char[]>(size);
    std::size_t unread = 0;
    if (buffer_ != nullptr) {
        unread = static_cast<std::size_t>(end_ - start_);
        if (unread > 0) std::memcpy(bigger.get(), start_, unread);
    }
    buffer_ = std::move(bigger);
    capacity_ = size;
    start_ = buffer_.get();
    end_ = start_ + unread;
}

// Reads more of the file behind the unread bytes, which it moves to the front first; false at
// the end.
bool LineReader::fill() {
    if (eof_) return false;
    char* base = buffer_.get();
    std::size_t unread = static_cast<std::size_t>(end_ - start_);
    if (start_ != base) {
        std::memmove(base, start_, unread);
        start_ = base;
        end_ = base + unread;
    }
    if (unread == capacity_) grow(capacity_ * 2);  // one long line
    char* to = buffer_.get() + unread;
    std::size_t wanted = capacity_ - unread;
    std::size_t got = std::fread(to, 1, wanted, file_);
    end_ = to + got;
    if (got < wanted) {  // the end of the file (or an error): no read after it
        eof_ = true;
        failed_ = std::ferror(file_) != 0;
        return got > 0;  // the lines read before a failure still count
    }
    return true;
}

bool LineReader::nextAtEnd(std::string_view& line) {
    if (file_ != nullptr) {
        for (;;) {
            std::size_t searched = static_cast<std::size_t>(end_ - start_);
            if (!fill()) break;
            const char* from = start_ + searched;  // fill() moved the unread bytes to the front
            const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end_ - from));
            if (found != nullptr) {
                const char* newline = static_cast<const char*>(found);
                line = std::string_view(start_, static_cast<std::size_t>(newline - start_));
                start_ = newline + 1;
                return true;
            }
        }
    }
    if (start_ == end_) return false;
    line = std::string_view(start_, static_cast<std::size_t>(end_ - start_));  // no final '\n'
    start_ = end_;
    return true;
}

}  // namespace asm6
