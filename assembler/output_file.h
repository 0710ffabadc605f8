// Writing a result file whole or not at all. A regular file (or a new one) gets the bytes in a
// temporary file of a short name of its own in the same folder, which then replaces it in one
// step; a failed write leaves it as it was and removes the temporary file. Anything else that
// exists there (a device, a FIFO) is opened and written into, never replaced.
#pragma once

#include <string>
#include <string_view>

namespace asm6 {

// True on success; otherwise error says why in words.
bool writeFileWhole(const std::string& target, std::string_view bytes, std::string& error);

}  // namespace asm6
