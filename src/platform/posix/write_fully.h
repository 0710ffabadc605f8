// Writing text to a descriptor in full, for the front ends' screens and reports.
#pragma once

#include <string_view>

namespace quillbrook {

// Writes all of bytes to fd, again after an interrupted or partial write. A closed or failing
// output loses the rest of the text, nothing more: there is nobody left to tell.
void writeFully(int fd, std::string_view bytes);

}  // namespace quillbrook
