// The host's files on Windows: every name goes from UTF-8 to the UTF-16 of the W functions and
// back, so that any name the system can hold reaches the right file.
#include <windows.h>
// After windows.h, which they build on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host_files.h"

namespace asm6 {

namespace {

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

// The system's words for an error number, without the line end it comes with.
std::string systemWords(DWORD error) {
    wchar_t* words = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(words, length) : std::wstring();
    if (words != nullptr) LocalFree(words);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) return "error " + std::to_string(error);
    return narrow(text);
}

}  // namespace

std::vector<std::string> hostArguments(int argc, char** argv) {
    // main's argv is in the ANSI code page, which cannot hold every name: read the UTF-16
    // command line instead.
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(words[i]));
    LocalFree(words);
    return arguments;
}

std::FILE* openHostFile(const std::string& path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

// No mode bits here: a read-only target refuses the replacement instead (replaceFile).
void keepMode(std::FILE*, const PathStatus&) {}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    const std::wstring target = wide(to);
    // Windows refuses to replace a read-only file; Wine would replace it.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = systemWords(ERROR_ACCESS_DENIED);
        return false;
    }
    // One call that replaces an existing file; never a delete and then a rename.
    if (MoveFileExW(wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return true;
    }
    error = systemWords(GetLastError());
    return false;
}

void removeHostFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

PathStatus statPath(const std::string& path) {
    struct _stat64 st;
    if (_wstat64(wide(path).c_str(), &st) != 0) {
        if (errno == ENOENT) return {PathKind::Missing, 0, "no such file"};
        return {PathKind::Unreadable, 0, std::strerror(errno)};
    }
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return {PathKind::Folder, 0, {}};
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return {PathKind::Other, 0, {}};
    return {PathKind::Regular, static_cast<std::uint64_t>(st.st_size), {}};
}

std::string resolvedPath(const std::string& path) {
    wchar_t* full = _wfullpath(nullptr, wide(path).c_str(), 0);
    if (full == nullptr) return path;
    std::string result = narrow(full);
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

bool sameFile(const std::string& a, const PathStatus&, const std::string& b, const PathStatus&) {
    return sameFile(a, b);  // names, not numbers, tell files apart here
}

std::FILE* createNewFile(const std::string& path) {
    int fd = _wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
    return file;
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
