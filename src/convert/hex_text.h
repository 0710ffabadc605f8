// Upper-case hexadecimal text of a non-negative number, without prefix or leading zeros; 0 gives
// "0". The listing writes every number this way, and the failure messages show their values so.
#pragma once

#include <cstdint>
#include <string>

namespace quillbrook {

std::string hexText(std::uint64_t value);

}  // namespace quillbrook
