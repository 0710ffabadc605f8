// The files of the image reader and the listing writer on POSIX: open(2) with the modes of the
// interface, pread, one write(2) per request, fstat; errno turned into FileCause in one place.
// Only handles this object opened are used or closed, so a stray handle can never reach the
// standard streams.
//
// Cutting a file that holds data to length 0 makes ext4 flush the new bytes when the file is
// closed (its guard for files replaced by cutting and writing): several times dearer than the
// rest of a conversion. So truncateFile cuts a file down to its first byte instead, and the
// first write goes over it. A byte that no write covers is cut off before the file can be seen
// through this object or its failure reported: before its length is measured, before it is
// closed, when a request fails, and whenever settleCuts is called. The listing's cut and its
// first line are one step of the run, so nothing else happens in between.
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

    // Makes every cut still owed, so that each file cut by truncateFile holds only what was
    // written since.
    void settleCuts();

  private:
    void settleCut(int fd);

    std::set<int> open_;
    std::set<int> cutOwed_;  // regular files cut by truncateFile whose old bytes may remain
};

}  // namespace quillbrook
