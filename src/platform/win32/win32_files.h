// The files of the image reader and the listing writer on Windows: CreateFileW with the modes
// of the interface, reads and writes at positions of their own, GetFileSizeEx, SetEndOfFile;
// GetLastError() turned into FileCause in one place. Handles are numbers of this object's own
// table, so a stray number never reaches a handle it did not open.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/platform.h"

namespace quillbrook {

// The failure cause of a Windows error number (GetLastError()) of a file request.
FileCause fileCauseFromWindowsError(unsigned long error);

// The volume, file index, size and last write of what path names (8-bit text, opened as its
// UTF-16 form), folders included.
FileStamp fileStampOf(const std::string& path);

class Win32Files {
  public:
    Win32Files() = default;
    Win32Files(const Win32Files&) = delete;
    Win32Files& operator=(const Win32Files&) = delete;
    ~Win32Files();  // closes what is still open

    OpenResult openFile(const std::string& path, OpenMode mode);
    ReadResult readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                      std::size_t size);
    FileCause writeAll(FileHandle handle, const char* data, std::size_t size);
    SizeResult fileSize(FileHandle handle);
    FileCause truncateFile(FileHandle handle);
    void closeFile(FileHandle handle);

  private:
    struct OpenFile {
        void* handle;           // the system's HANDLE
        bool disk;              // a file on a disk (positions and a length), not a device
        std::uint64_t written;  // where the next write goes
    };
    std::map<FileHandle, OpenFile> open_;
    FileHandle next_ = 1;
};

}  // namespace quillbrook
