#include "output_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "host_files.h"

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
    return target + "." + suffix + ".tmp";
}

}  // namespace

bool writeFileWhole(const std::string& target, std::string_view bytes, std::string& error) {
    if (statPath(target).kind == PathKind::Folder) {
        error = "it is a folder";
        return false;
    }
    std::string temp = temporaryBeside(target);
    std::FILE* out = openHostFile(temp, "wb");
    if (out == nullptr) {
        error = "cannot create a file in its folder";
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = std::fflush(out) == 0 && written;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        removeHostFile(temp);
        error = "write failed";
        return false;
    }
    if (!replaceHostFile(temp, target, error)) {
        removeHostFile(temp);
        return false;
    }
    return true;
}

}  // namespace asm6
