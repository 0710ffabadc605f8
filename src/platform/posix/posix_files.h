// The files of the image reader and the listing writer on POSIX: open(2) with the modes of the
// interface, pread, one write(2) per request, fstat; errno turned into FileCause in one place.
// Only handles this object opened are used or closed, so a stray handle can never reach the
// standard streams.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/platform.h"

namespace quillbrook {

// The failure cause of an errno value of a file request.
FileCause fileCauseFromErrno(int error);

// stat(2) of path (8-bit text, seen as UTF-8), following links.
FileStamp fileStampOf(const std::string& path);

class PosixFiles {
  public:
    PosixFiles() = default;
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;
    ~PosixFiles();  // closes what is still open

    // path is 8-bit text (CP437); the file system sees its UTF-8 form.
    OpenResult openFile(const std::string& path, OpenMode mode);
    ReadResult readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                      std::size_t size);
    FileCause writeAll(FileHandle handle, const char* data, std::size_t size);
    SizeResult fileSize(FileHandle handle);
    FileCause truncateFile(FileHandle handle);
    void closeFile(FileHandle handle);

  private:
    std::set<int> open_;
};

}  // namespace quillbrook
