#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_files.h"

namespace asm6 {

PathStatus statPath(const std::string& path) {
    struct _stat64 st;
    if (_stat64(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {PathKind::Missing, 0, "no such file"};
        return {PathKind::Unreadable, 0, std::strerror(errno)};
    }
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return {PathKind::Folder, 0, {}};
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return {PathKind::Other, 0, {}};
    return {PathKind::Regular, static_cast<std::uint64_t>(st.st_size), {}};
}

std::string resolvedPath(const std::string& path) {
    char* full = _fullpath(nullptr, path.c_str(), 0);
    if (full == nullptr) return path;
    std::string result(full);
    std::free(full);
    for (char& c : result) {
        if (c == '\\') c = '/';  // one spelling per file
    }
    return result;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (statPath(a).kind == PathKind::Missing || statPath(b).kind == PathKind::Missing)
        return false;
    return _stricmp(resolvedPath(a).c_str(), resolvedPath(b).c_str()) == 0;  // case-blind names
}

std::FILE* createNewFile(const std::string& path) {
    int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
    return file;
}

namespace {

std::wstring widePath(const std::string& path) {
    int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return wide;
}

}  // namespace

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    // One call that replaces an existing file; never a delete and then a rename.
    if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    error = "cannot replace the file (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
}

bool listFolder(const std::string&, std::vector<std::string>& names) {
    names.clear();  // the system matches names without regard to case itself
    return false;
}

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

bool isAbsolutePath(std::string_view path) {
    if (!path.empty() && isPathSeparator(path[0])) return true;  // \\server\share or \dir
    return path.size() >= 3 && path[1] == ':' && isPathSeparator(path[2]);
}

}  // namespace asm6
