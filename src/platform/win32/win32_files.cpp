#include "platform/win32/win32_files.h"

#include <windows.h>

#include <limits>

#include "platform/win32/wide_text.h"

namespace quillbrook {

FileCause fileCauseFromWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_SUCCESS:
            return FileCause::Ok;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return FileCause::PathNotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_DRIVE_LOCKED:
        case ERROR_FILE_READ_ONLY:
            return FileCause::AccessDenied;
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_READY:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NO_MEDIA_IN_DRIVE:
        case ERROR_PIPE_BUSY:
            return FileCause::DeviceUnavailable;
        default:
            return FileCause::Other;
    }
}

namespace {

FileCause lastCause() { return fileCauseFromWindowsError(GetLastError()); }

std::int64_t fileTimeValue(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

constexpr std::uint64_t MAX_POSITION = 0x7FFFFFFFFFFFFFFFull;

// True when path names a file with the read-only attribute. Windows refuses to write such a
// file; Wine, run as root, would write it, so the open asks first.
bool readOnlyFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
               FILE_ATTRIBUTE_READONLY;
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

}  // namespace

FileStamp fileStampOf(const std::string& path) {
    // Backup semantics so that a folder opens too; no access asked, so a file held
    // exclusively still tells who it is.
    HANDLE handle = CreateFileW(wideText(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = fileTimeValue(info.ftLastWriteTime);
    return stamp;
}

Win32Files::~Win32Files() {
    for (const auto& [number, file] : open_) CloseHandle(file.handle);
}

OpenResult Win32Files::openFile(const std::string& path, OpenMode mode) {
    DWORD access = GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    DWORD disposition = OPEN_ALWAYS;
    switch (mode) {
        case OpenMode::ReadWriteCreate:
            access = GENERIC_READ | GENERIC_WRITE;
            break;
        case OpenMode::ReadOnly:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
        case OpenMode::WriteOnlyCreate:
        case OpenMode::WriteOnlyTruncate:
            break;
        case OpenMode::WriteOnlyExclusive:
            // Share mode 0: any other open of the file fails with a sharing violation while
            // this handle lives, in this process or another.
            share = 0;
            break;
    }
    const std::wstring name = wideText(path);
    if ((access & GENERIC_WRITE) != 0 && readOnlyFile(name)) {
        return {fileCauseFromWindowsError(ERROR_ACCESS_DENIED), -1};
    }
    // A folder is refused by CreateFileW itself (access denied without backup semantics).
    HANDLE handle = CreateFileW(name.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {lastCause(), -1};

    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    // Cut with SetEndOfFile rather than CREATE_ALWAYS, which would also reset the attributes
    // of the file that is there.
    if (mode == OpenMode::WriteOnlyTruncate && disk && !SetEndOfFile(handle)) {
        const FileCause cause = lastCause();
        CloseHandle(handle);
        return {cause == FileCause::Ok ? FileCause::Other : cause, -1};
    }
    const FileHandle number = next_++;
    open_.emplace(number, OpenFile{handle, disk, 0});
    return {FileCause::Ok, number};
}

ReadResult Win32Files::readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                              std::size_t size) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return {FileCause::Other, 0};
    const OpenFile& file = found->second;
    std::size_t count = 0;
    while (count < size) {
        const std::size_t left = size - count;
        const DWORD ask = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        BOOL done;
        if (file.disk) {
            // Positions from 2^63 on cannot be asked for; no file reaches them.
            if (offset + count > MAX_POSITION || offset + count < offset) break;
            OVERLAPPED where = at(offset + count);
            done = ReadFile(file.handle, buffer + count, ask, &got, &where);
        } else {
            done = ReadFile(file.handle, buffer + count, ask, &got, nullptr);
        }
        if (!done) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
            // A position far beyond the end may be refused as a parameter; it is still an end.
            LARGE_INTEGER size{};
            if (file.disk && GetFileSizeEx(file.handle, &size) &&
                offset + count >= static_cast<std::uint64_t>(size.QuadPart)) {
                break;
            }
            return {fileCauseFromWindowsError(error), count};
        }
        if (got == 0) break;
        count += got;
    }
    return {FileCause::Ok, count};
}

FileCause Win32Files::writeAll(FileHandle handle, const char* data, std::size_t size) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return FileCause::Other;
    OpenFile& file = found->second;
    if (size > std::numeric_limits<DWORD>::max()) return FileCause::Other;
    DWORD written = 0;
    BOOL done;
    if (file.disk) {
        OVERLAPPED where = at(file.written);
        done = WriteFile(file.handle, data, static_cast<DWORD>(size), &written, &where);
    } else {
        done = WriteFile(file.handle, data, static_cast<DWORD>(size), &written, nullptr);
    }
    if (!done) {
        const FileCause cause = lastCause();
        return cause == FileCause::Ok ? FileCause::Other : cause;
    }
    file.written += written;
    return written == size ? FileCause::Ok : FileCause::Other;
}

SizeResult Win32Files::fileSize(FileHandle handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return {FileCause::Other, 0};
    if (!found->second.disk) return {FileCause::Ok, 0};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(found->second.handle, &size)) return {lastCause(), 0};
    return {FileCause::Ok, static_cast<std::uint64_t>(size.QuadPart)};
}

FileCause Win32Files::truncateFile(FileHandle handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return FileCause::Other;
    OpenFile& file = found->second;
    // A device has no length to cut; writing to it is all there is.
    if (!file.disk) return FileCause::Ok;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file.handle)) {
        const FileCause cause = lastCause();
        return cause == FileCause::Ok ? FileCause::Other : cause;
    }
    file.written = 0;
    return FileCause::Ok;
}

void Win32Files::closeFile(FileHandle handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return;
    CloseHandle(found->second.handle);
    open_.erase(found);
}

}  // namespace quillbrook
