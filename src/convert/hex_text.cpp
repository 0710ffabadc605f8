/*
 * Converts a number to hex digits, lowest first, then copies them out in reverse.
 */
#include "convert/hex_text.h"

namespace quillbrook {

std::string hexText(std::uint64_t value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    // A 64-bit value has at most 16 digits.
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = DIGITS[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text;
    text.reserve(count);
    while (count > 0) text.push_back(reversed[--count]);
    return text;
}

}  // namespace quillbrook
