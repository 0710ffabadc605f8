// What the assembler asks of the host's file system: its command line, what a path names,
// opening, replacing and removing files, and the one spelling the host gives a file however it
// is reached. Paths and arguments are byte strings: the system's own bytes on POSIX, UTF-8 on
// Windows (turned into the UTF-16 names of the system there, so that every name reaches its
// file). Implemented once per system (host_files_posix.cpp, host_files_win32.cpp); everything
// else about paths is text (path_text.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace asm6 {

enum class PathKind { Missing, Folder, Regular, Other, Unreadable };

struct PathStatus {
    PathKind kind = PathKind::Missing;
    std::uint64_t size = 0;  // for Regular
    std::string error;       // the system's words, for Unreadable
    bool mayBeLink = true;   // false when the system says the path itself is no link
    std::uint32_t mode = 0;  // the permission bits, for Regular (of the file a link leads to)
    // Which file it is, where the system numbers files (POSIX: device and inode); for what
    // exists, of the file a link leads to.
    std::uint64_t device = 0, file = 0;
};

// The arguments after the program's name, as main received them (on Windows read anew from
// the UTF-16 command line).
std::vector<std::string> hostArguments(int argc, char** argv);

// std::fopen of path; null on failure.
std::FILE* openHostFile(const std::string& path, const char* mode);

// Removes the file path; failure is not reported.
void removeHostFile(const std::string& path);

// What path names now; never fails, an unreadable path is a kind of its own.
PathStatus statPath(const std::string& path);

// The absolute path of an existing file with links and "." / ".." resolved, so that two names
// of one file give the same text; path itself when the system cannot resolve it.
std::string resolvedPath(const std::string& path);

// Whether two paths name one existing file (however each is spelled, links included).
bool sameFile(const std::string& a, const std::string& b);
// The same, where statPath has said what each names: where the system numbers its files, it
// is not asked again.
bool sameFile(const std::string& a, const PathStatus& aStatus, const std::string& b,
              const PathStatus& bStatus);

// A file the assembly read, and what the system said of it then.
struct FileRead {
    std::string path;
    PathStatus status;
};

// Creates path for writing in binary mode, failing when anything exists there already;
// nullptr on failure.
std::FILE* createNewFile(const std::string& path);

// Gives an open file, its bytes written, the permission bits of the file old describes, so that
// a replacement keeps the mode of the file it replaces; nothing unless old is a regular file, or
// where files have no such bits. Failure is not reported.
void keepMode(std::FILE* file, const PathStatus& old);

// Puts the file from in place of to in one step: the file to names is always either the old
// file or the new one, never missing; when the replacement fails, to is as it was. error gets
// the system's words on failure.
bool replaceFile(const std::string& from, const std::string& to, std::string& error);

// The names in a folder (without "." and ".."); false when it cannot be read. Only where names
// differ by case does anyone need it: elsewhere it may give nothing.
bool listFolder(const std::string& folder, std::vector<std::string>& names);

// Whether c separates the parts of a path ('/', on Windows also '\').
bool isPathSeparator(char c);

// Whether path names its file without reference to a current folder.
bool isAbsolutePath(std::string_view path);

}  // namespace asm6
