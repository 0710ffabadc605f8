// Files used by number, as the conversion reads the image and writes the listing.
//
// A file number is the lowest free number (1 or more) at the moment it is taken; a failed open
// leaves its number free. Positions are 1-based. Reading beyond the end of a file is no failure
// and yields 0. Every request returns a failure number (0 on success, otherwise one of
// UNHANDLED_ERROR_TEXTS); a request that fails changes none of its outputs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillbrook {

inline constexpr std::size_t READ_AHEAD = 4096;  // more than the code of any RAM window

class FileTable {
  public:
    explicit FileTable(Platform& platform) : platform_(platform) {}
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    ~FileTable() { closeAll(); }

    int lowestFreeNumber() const;

    // Raw bytes, read and write, created empty when missing; falls back to reading only, then
    // to writing only, when the file system refuses access. Never writes the file.
    int openImage(int number, const std::string& path);

    // Text for writing only: created when missing, held so that no other run writes it at the
    // same time (a second open is refused as 70), and left as it is until the first line is
    // written: writeLine cuts it to length 0 first, so that a run refused before it keeps the
    // old listing.
    int openListing(int number, const std::string& path);

    // 1 byte, or 2 bytes as a 16-bit value with the first byte as its low byte, at a 1-based
    // position. Afterwards the current position lies behind the bytes read.
    int readByteAt(int number, std::int64_t position, std::uint8_t& value);
    int readWordAt(int number, std::int64_t position, std::uint16_t& value);

    // 1 byte at the current position, which then moves on by one. The bytes ahead are read
    // READ_AHEAD at a time and taken from there, so that reading the code costs one request
    // of the file system, not one per byte; a failed read fails the byte that needed it.
    int readByte(int number, std::uint8_t& value);

    // Makes the 1-based position the place of the next read. Beyond the end is allowed.
    int setPosition(int number, std::int64_t position);

    // Writes text, then carriage return and line feed, in one request. On a listing not yet
    // cut, the cut comes first, and a failed cut is the failure of the write (nothing written).
    int writeLine(int number, const std::string& text);

    int length(int number, std::uint64_t& bytes);

    // Closing a number that is not open does nothing.
    void close(int number);
    void closeAll();

    bool isOpen(int number) const { return files_.count(number) != 0; }

  private:
    enum class Way : std::uint8_t { Image, Listing };
    struct OpenFile {
        FileHandle handle;
        Way way;
        bool readable;
        std::uint64_t position;   // 0-based place of the next read
        bool cutPending = false;  // a listing that still holds what an earlier run left
        // The bytes read ahead from aheadStart on; fewer than READ_AHEAD when the file ended.
        std::vector<std::uint8_t> ahead{};
        std::uint64_t aheadStart = 0;
        bool aheadRead = false;
        bool aheadEnded = false;  // the read ahead found the file's end (not a failure)
    };

    int read(int number, std::uint64_t offset, std::uint8_t* bytes, std::size_t count);

    Platform& platform_;
    std::map<int, OpenFile> files_;
};

}  // namespace quillbrook
