#include "output_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "host_files.h"
#include "path_text.h"

namespace asm6 {

namespace {

std::string temporaryBeside(const std::string& target) {
    std::random_device device;
    auto salt = static_cast<unsigned long long>(device()) ^
                static_cast<unsigned long long>(
                    std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[32];
    for (int i = 0; i < 12; ++i) {
        suffix[i] = "0123456789abcdef"[salt & 15];
        salt >>= 4;
    }
    suffix[12] = '\0';
    // A short name of its own in the target's folder: the target's name with more after it
    // could be longer than a file name may be.
    return joinPath(parentFolder(target), std::string("asm6-") + suffix + ".tmp");
}

}  // namespace

bool writeFileWhole(const std::string& target, std::string_view bytes, std::string& error) {
    if (statPath(target).kind == PathKind::Folder) {
        error = "it is a folder";
        return false;
    }
    std::string temp = temporaryBeside(target);
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) {
        error = "cannot create a file in its folder";
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = std::fflush(out) == 0 && written;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::remove(temp.c_str());
        error = "write failed";
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        // Some systems refuse to rename onto an existing file; replace it in two steps then.
        std::remove(target.c_str());
        if (std::rename(temp.c_str(), target.c_str()) != 0) {
            error = std::strerror(errno);
            std::remove(temp.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace asm6
