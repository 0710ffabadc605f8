#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_files.h"

namespace asm6 {

std::vector<std::string> hostArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE* openHostFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

bool replaceHostFile(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;  // one step, also over a file
    error = std::strerror(errno);
    return false;
}

void removeHostFile(const std::string& path) { std::remove(path.c_str()); }

PathStatus statPath(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {PathKind::Missing, 0, "no such file"};
        return {PathKind::Unreadable, 0, std::strerror(errno)};
    }
    if (S_ISDIR(st.st_mode)) return {PathKind::Folder, 0, {}};
    if (!S_ISREG(st.st_mode)) return {PathKind::Other, 0, {}};
    return {PathKind::Regular, static_cast<std::uint64_t>(st.st_size), {}};
}

std::string resolvedPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool isPathSeparator(char c) { return c == '/'; }

bool isAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

}  // namespace asm6
