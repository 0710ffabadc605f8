#include "line_reader.h"

#include <cstring>

#include "host_files.h"

namespace asm6 {

namespace {

// Small enough that a small source touches few pages (each first touch is a page fault, dearer
// than a read), large enough that reads stay few.
constexpr std::size_t BLOCK_BYTES = 16 * 1024;

}  // namespace

std::FILE* openForReading(const std::string& path) { return openHostFile(path, "rb"); }

LineReader::~LineReader() { close(); }

void LineReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    text_ = {};
    offset_ = start_ = end_ = 0;
    eof_ = failed_ = false;
}

void LineReader::openText(std::string_view text) {
    close();
    text_ = text;
}

bool LineReader::openFile(const std::string& path) {
    close();
    file_ = openForReading(path);
    if (file_ == nullptr) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);  // reads go straight into our block
    if (capacity_ < BLOCK_BYTES) grow(BLOCK_BYTES);
    return true;
}

// Room for size bytes, keeping the unread ones; the new bytes are not cleared, since reads
// fill them before they are looked at.
void LineReader::grow(std::size_t size) {
    auto bigger = std::make_unique_for_overwrite<char[]>(size);
    if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = size;
}

// Reads more of the file behind the unread bytes, making room first; false at the end.
bool LineReader::fill() {
    if (eof_) return false;
    if (start_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (end_ == capacity_) grow(capacity_ * 2);  // one long line
    std::size_t wanted = capacity_ - end_;
    std::size_t got = std::fread(buffer_.get() + end_, 1, wanted, file_);
    end_ += got;
    if (got < wanted) {  // the end of the file (or an error): no read after it
        eof_ = true;
        failed_ = std::ferror(file_) != 0;
        return got > 0;  // the lines read before a failure still count
    }
    return true;
}

bool LineReader::next(std::string_view& line) {
    if (file_ == nullptr) {
        if (offset_ >= text_.size()) return false;
        const char* start = text_.data() + offset_;
        std::size_t left = text_.size() - offset_;
        const void* newline = std::memchr(start, '\n', left);
        std::size_t length =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : left;
        line = std::string_view(start, length);
        offset_ += length + 1;
        return true;
    }
    std::size_t searched = start_;
    for (;;) {
        const char* from = buffer_.get() + searched;
        const void* newline = std::memchr(from, '\n', end_ - searched);
        if (newline != nullptr) {
            std::size_t at =
                static_cast<std::size_t>(static_cast<const char*>(newline) - buffer_.get());
            line = std::string_view(buffer_.get() + start_, at - start_);
            start_ = at + 1;
            return true;
        }
        std::size_t unread = end_ - start_;
        if (!fill()) {
            if (end_ == start_) return false;
            line = std::string_view(buffer_.get() + start_, end_ - start_);  // no final '\n'
            start_ = end_;
            return true;
        }
        searched = start_ + unread;  // fill() moved the unread bytes to the front
    }
}

}  // namespace asm6
