// Builds assembled images in the layout the image reader expects: a 16-byte header, then the
// bytes of 0x6000 to 0xFFFF, with the NMI vector holding the end of the code and the RESET
// vector its start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillbrook::testing {

inline constexpr std::size_t FULL_IMAGE_SIZE = 40976;

inline void putWord(std::string& image, std::uint32_t address, std::uint16_t value) {
    const std::size_t position = address - 0x6000 + 16;
    if (image.size() < position + 2) image.resize(position + 2, '\0');
    image[position] = static_cast<char>(value & 0xFF);
    image[position + 1] = static_cast<char>(value >> 8);
}

inline std::string makeImage(std::uint16_t start, std::uint16_t end,
                             const std::vector<std::uint8_t>& code = {}) {
    std::string image(FULL_IMAGE_SIZE, '\0');
    for (int i = 0; i < 16; ++i) image[i] = static_cast<char>(0xE0 + i);  // a recognisable header
    std::size_t position = start >= 0x6000 ? start - 0x6000 + 16 : 0;
    for (std::uint8_t byte : code) {
        if (position < 40970) image[position] = static_cast<char>(byte);
        ++position;
    }
    putWord(image, 0xFFFA, end);
    putWord(image, 0xFFFC, start);
    putWord(image, 0xFFFE, 0xABCD);
    return image;
}

// The six bytes of the smallest useful program: lda #$01 / sta $2000 / rts.
inline const std::vector<std::uint8_t> HELLO_CODE = {0xA9, 0x01, 0x8D, 0x00, 0x20, 0x60};

}  // namespace quillbrook::testing
