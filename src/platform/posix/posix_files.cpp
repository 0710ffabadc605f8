#include "platform/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "platform/cp437.h"

namespace quillbrook {

FileCause fileCauseFromErrno(int error) {
    switch (error) {
        case 0:
            return FileCause::Ok;
        case ENOENT:
        case ENOTDIR:
            return FileCause::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return FileCause::AccessDenied;
        case ENXIO:
        case ENODEV:
            return FileCause::DeviceUnavailable;
        default:
            return FileCause::Other;
    }
}

PosixFiles::~PosixFiles() {
    settleCuts();
    for (int fd : open_) ::close(fd);
}

OpenResult PosixFiles::openFile(const std::string& path, OpenMode mode) {
    settleCuts();
    int flags = 0;
    switch (mode) {
        case OpenMode::ReadWriteCreate:
            flags = O_RDWR | O_CREAT;
            break;
        case OpenMode::ReadOnly:
            flags = O_RDONLY;
            break;
        case OpenMode::WriteOnlyCreate:
            flags = O_WRONLY | O_CREAT;
            break;
        case OpenMode::WriteOnlyTruncate:
            flags = O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::WriteOnlyExclusive:
            flags = O_WRONLY | O_CREAT;
            break;
    }
    // O_NONBLOCK only for the open itself: a FIFO without a reader is then refused (ENXIO)
    // instead of hanging the run, and a FIFO without a writer opens at once.
    const std::string name = cp437ToUtf8(path);
    int fd;
    do {
        fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {fileCauseFromErrno(errno), -1};

    // Reading a folder opens fine; the run must see it refused like everywhere else.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return {fileCauseFromErrno(error), -1};
    }
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags < 0 || ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        return {fileCauseFromErrno(error), -1};
    }
    // The lock lives with this open file: a second run on the same listing is refused at
    // once instead of interleaving its lines with ours.
    if (mode == OpenMode::WriteOnlyExclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EACCES : errno;
        ::close(fd);
        return {fileCauseFromErrno(error), -1};
    }
    open_.insert(fd);
    return {FileCause::Ok, fd};
}

FileCause PosixFiles::truncateFile(FileHandle handle) {
    if (!open_.contains(handle)) return FileCause::Other;
    struct stat info {};
    if (::fstat(handle, &info) != 0) return fileCauseFromErrno(errno);
    // A device or a FIFO has no length to cut; writing to it is all there is.
    if (!S_ISREG(info.st_mode)) return FileCause::Ok;
    // Down to its first byte, not to nothing (see the header): the old lines go at once, so a
    // run killed while it writes leaves its own lines only, and the first line writes over
    // that byte.
    const off_t kept = std::min<off_t>(info.st_size, 1);
    int result;
    do {
        result = ::ftruncate(handle, kept);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || ::lseek(handle, 0, SEEK_SET) < 0) return fileCauseFromErrno(errno);
    if (kept > 0) cutOwed_.insert(handle);
    return FileCause::Ok;
}

void PosixFiles::settleCut(int fd) {
    if (cutOwed_.erase(fd) == 0) return;
    const off_t written = ::lseek(fd, 0, SEEK_CUR);
    struct stat info {};
    if (written < 0 || ::fstat(fd, &info) != 0 || info.st_size <= written) return;
    int result;
    do {
        result = ::ftruncate(fd, written);
    } while (result != 0 && errno == EINTR);
}

void PosixFiles::settleCuts() {
    while (!cutOwed_.empty()) settleCut(*cutOwed_.begin());
}

FileStamp fileStampOf(const std::string& path) {
    struct stat info {};
    if (::stat(cp437ToUtf8(path).c_str(), &info) != 0) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.volume = static_cast<std::uint64_t>(info.st_dev);
    stamp.index = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL +
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

ReadResult PosixFiles::readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                              std::size_t size) {
    if (!open_.contains(handle)) return {FileCause::Other, 0};
    settleCut(handle);
    constexpr auto MAX_OFFSET = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > MAX_OFFSET) return {FileCause::Ok, 0};  // far beyond any end
    std::size_t count = 0;
    while (count < size) {
        const std::uint64_t at = offset + count;
        if (at > MAX_OFFSET) break;
        const ssize_t got = ::pread(handle, buffer + count, size - count, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            settleCuts();
            return {fileCauseFromErrno(error), count};
        }
        if (got == 0) break;
        count += static_cast<std::size_t>(got);
    }
    return {FileCause::Ok, count};
}

FileCause PosixFiles::writeAll(FileHandle handle, const char* data, std::size_t size) {
    if (!open_.contains(handle)) return FileCause::Other;
    ssize_t written;
    do {
        written = ::write(handle, data, size);
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    if (written >= 0 && static_cast<std::size_t>(written) == size) return FileCause::Ok;
    settleCuts();
    return written < 0 ? fileCauseFromErrno(error) : FileCause::Other;
}

SizeResult PosixFiles::fileSize(FileHandle handle) {
    if (!open_.contains(handle)) return {FileCause::Other, 0};
    settleCut(handle);
    struct stat info {};
    if (::fstat(handle, &info) != 0) return {fileCauseFromErrno(errno), 0};
    return {FileCause::Ok, static_cast<std::uint64_t>(info.st_size)};
}

void PosixFiles::closeFile(FileHandle handle) {
    settleCut(handle);
    if (open_.erase(handle) != 0) ::close(handle);
}

}  // namespace quillbrook
