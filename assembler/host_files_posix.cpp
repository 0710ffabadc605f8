/*
 * Answers the assembler's questions about files with POSIX calls, passing paths to the system byte
 * for byte. A file's identity is its device and inode pair: statPath records it, and one sameFile
 * overload compares two such records without going back to the disk. The permission bits statPath
 * records are what keepMode later puts on a replacement, before replaceFile renames that over the
 * old file. No state is kept between calls.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_files.h"

namespace asm6 {

std::vector<std::string> hostArguments(int argc, char** argv) {
    // With an argc of 0 there is no program name to skip, and starting at argv + 1 would put the
    // start of the range past its end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE* openHostFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

void removeHostFile(const std::string& path) { std::remove(path.c_str()); }

PathStatus statPath(const std::string& path) {
    struct stat st;
    // lstat first: for what is not a link it tells all that stat would; only a link needs stat.
    int result = lstat(path.c_str(), &st);
    bool link = result == 0 && S_ISLNK(st.st_mode);
    if (link) result = stat(path.c_str(), &st);
    if (result != 0) {
        // errno is that of the last call made, so a link whose target is gone counts as Missing
        // too: lstat succeeds, then stat gives ENOENT. ENOTDIR arises when a regular file stands
        // where a folder is needed, as in "a.asm/b".
        if (errno == ENOENT || errno == ENOTDIR) return {PathKind::Missing, 0, "no such file"};
        return {PathKind::Unreadable, 0, std::strerror(errno)};
    }
    PathStatus found{PathKind::Other, 0, {}, link};
    found.device = static_cast<std::uint64_t>(st.st_dev);
    found.file = static_cast<std::uint64_t>(st.st_ino);
    if (S_ISDIR(st.st_mode)) {
        found.kind = PathKind::Folder;
    } else if (S_ISREG(st.st_mode)) {
        found.kind = PathKind::Regular;
        found.size = static_cast<std::uint64_t>(st.st_size);
        found.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    }
    return found;
}

std::string resolvedPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    // Given a null buffer, realpath allocates the result with malloc, so it is copied and then
    // freed here.
    if (resolved == nullptr) return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameFile(const std::string&, const PathStatus& aStatus, const std::string&,
              const PathStatus& bStatus) {
    // A path that named nothing readable names no file of the assembly.
    auto exists = [](const PathStatus& s) {
        return s.kind != PathKind::Missing && s.kind != PathKind::Unreadable;
    };
    // Missing paths all carry device 0 and file 0, so without the exists tests two of them would
    // compare equal. Inode numbers are unique only within one device, hence both comparisons.
    return exists(aStatus) && exists(bStatus) && aStatus.device == bStatus.device &&
           aStatus.file == bStatus.file;
}

std::FILE* createNewFile(const std::string& path) {
    // O_EXCL makes the check and the creation one step, so no other process can slip a file in
    // between.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    // fdopen takes over the descriptor only on success; after a failure it must be closed here.
    if (file == nullptr) close(fd);
    return file;
}

void keepMode(std::FILE* file, const PathStatus& old) {
    if (old.kind != PathKind::Regular) return;
    // Asked of the open file, which is cheaper than a path; most often the mode the umask gave
    // it is the old one already. Called after the writes, since a write clears a set-user-ID bit.
    struct stat st;
    int fd = fileno(file);
    if (fstat(fd, &st) == 0 && (st.st_mode & 07777) == old.mode) return;
    fchmod(fd, static_cast<mode_t>(old.mode));
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    // rename is atomic only within one file system; across two it fails, and error says so.
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
        std::string name(entry->d_name);
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    return true;
}

bool isPathSeparator(char c) { return c == '/'; }

bool isAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

}  // namespace asm6
