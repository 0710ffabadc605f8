// Writing a result file whole or not at all: the bytes go to a temporary file in the same
// folder, which then replaces the target in one rename. A failed write leaves the target as it
// was and removes the temporary file.
#pragma once

#include <string>
#include <string_view>

namespace asm6 {

// True on success; otherwise error says why in words.
bool writeFileWhole(const std::string& target, std::string_view bytes, std::string& error);

}  // namespace asm6
