#include <sys/stat.h>

#include <cerrno>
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

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

bool isAbsolutePath(std::string_view path) {
    if (!path.empty() && isPathSeparator(path[0])) return true;  // \\server\share or \dir
    return path.size() >= 3 && path[1] == ':' && isPathSeparator(path[2]);
}

}  // namespace asm6
