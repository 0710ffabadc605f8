// Writing a result file whole or not at all. A regular file (or a new one) gets the bytes in a
// temporary file of a short name of its own in the same folder, which then replaces it in one
// step; a failed write leaves it as it was and removes the temporary file. Anything else that
// exists there (a device, a FIFO) is opened and written into, never replaced.
#pragma once

#include <string>
#include <string_view>

#include "host_files.h"

namespace asm6 {

// True on success; otherwise error says why in words. status is what statPath says of target,
// for a caller that has looked already.
bool writeFileWhole(const std::string& target, const PathStatus& status, std::string_view bytes,
                    std::string& error);
inline bool writeFileWhole(const std::string& target, std::string_view bytes, std::string& error) {
    return writeFileWhole(target, statPath(target), bytes, error);
}

}  // namespace asm6
