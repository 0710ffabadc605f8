#include "output_file.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

namespace asm6 {

namespace fs = std::filesystem;

namespace {

fs::path temporaryBeside(const fs::path& target) {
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
    fs::path temp = target;
    temp += std::string(".") + suffix + ".tmp";
    return temp;
}

}  // namespace

bool writeFileWhole(const fs::path& target, std::string_view bytes, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        error = "it is a folder";
        return false;
    }
    fs::path temp = temporaryBeside(target);
    std::FILE* out = std::fopen(temp.string().c_str(), "wb");
    if (out == nullptr) {
        error = "cannot create a file in its folder";
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = std::fflush(out) == 0 && written;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        fs::remove(temp, ec);
        error = "write failed";
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec == std::errc::file_exists) {
        // Some systems refuse to rename onto an existing file; replace it in two steps then.
        std::error_code removeEc;
        fs::remove(target, removeEc);
        ec.clear();
        fs::rename(temp, target, ec);
    }
    if (ec) {
        error = ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace asm6
