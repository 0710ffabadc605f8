#include "line_reader.h"

#include <cstring>

#include "host_files.h"

namespace asm6 {

namespace {

constexpr std::size_t BLOCK_BYTES = 64 * 1024;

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
    if (buffer_.size() < BLOCK_BYTES) buffer_.resize(BLOCK_BYTES);
    return true;
}

// Reads more of the file behind the unread bytes, making room first; false at the end.
bool LineReader::fill() {
    if (eof_) return false;
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // one long line
    std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += got;
    if (got == 0) {
        eof_ = true;
        failed_ = std::ferror(file_) != 0;
        return false;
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
        const char* from = buffer_.data() + searched;
        const void* newline = std::memchr(from, '\n', end_ - searched);
        if (newline != nullptr) {
            std::size_t at =
                static_cast<std::size_t>(static_cast<const char*>(newline) - buffer_.data());
            line = std::string_view(buffer_.data() + start_, at - start_);
            start_ = at + 1;
            return true;
        }
        std::size_t unread = end_ - start_;
        if (!fill()) {
            if (end_ == start_) return false;
            line = std::string_view(buffer_.data() + start_, end_ - start_);  // no final '\n'
            start_ = end_;
            return true;
        }
        searched = start_ + unread;  // fill() moved the unread bytes to the front
    }
}

}  // namespace asm6
