#include "output_file.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "host_files.h"
#include "path_text.h"

namespace asm6 {

namespace {

constexpr int CREATE_ATTEMPTS = 16;

// One step of splitmix64: names that differ from try to try, without the set-up of a large
// generator for the one or two names a run needs.
std::uint64_t nextSalt(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A short name, so that the temporary file fits wherever the target's own name does: eight hex
// digits of the salt. Spelled here rather than by snprintf, whose formatting machinery (code,
// tables and a deep stack) a run would otherwise touch for this alone.
std::string temporaryName(const std::string& folder, std::uint64_t salt) {
    static constexpr char HEX[] = "0123456789abcdef";
    char name[] = ".asm6-00000000.tmp";
    for (int i = 0; i < 8; ++i) name[6 + i] = HEX[(salt >> (28 - 4 * i)) & 0xF];
    return joinPath(folder, name);
}

// Writes the bytes and closes out; a replacement for the file old describes gets its mode.
bool writeAll(std::FILE* out, std::string_view bytes, const PathStatus& old = {}) {
    std::setvbuf(out, nullptr, _IONBF, 0);  // the bytes are in one block already: one write
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = std::fflush(out) == 0 && written;
    keepMode(out, old);
    return std::fclose(out) == 0 && written;
}

bool writeInto(const std::string& target, std::string_view bytes, std::string& error) {
    std::FILE* out = openHostFile(target, "wb");
    if (out == nullptr) {
        error = "cannot open it for writing";
        return false;
    }
    if (!writeAll(out, bytes)) {
        error = "write failed";
        return false;
    }
    return true;
}

}  // namespace

bool writeFileWhole(const std::string& target, const PathStatus& status, std::string_view bytes,
                    std::string& error) {
    if (status.kind == PathKind::Folder) {
        error = "it is a folder";
        return false;
    }
    if (status.kind == PathKind::Other) return writeInto(target, bytes, error);
    // Through a link, the file it leads to is replaced, and the link stays.
    std::string real =
        status.kind == PathKind::Regular && status.mayBeLink ? resolvedPath(target) : target;
    std::uint64_t salt =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        std::random_device{}();
    std::string temp;
    std::FILE* out = nullptr;
    for (int i = 0; i < CREATE_ATTEMPTS && out == nullptr; ++i) {
        temp = temporaryName(parentFolder(real), nextSalt(salt));
        out = createNewFile(temp);
    }
    if (out == nullptr) {
        error = "cannot create a file in its folder";
        return false;
    }
    if (!writeAll(out, bytes, status)) {
        removeHostFile(temp);
        error = "write failed";
        return false;
    }
    if (!replaceFile(temp, real, error)) {
        removeHostFile(temp);
        return false;
    }
    return true;
}

}  // namespace asm6
