// The Family Basic RAM window that the listing's POKE lines fill, and the sizes that bound it.
#pragma once

#include <cstdint>

namespace quillbrook {

inline constexpr std::uint16_t RAM_BASE = 0x6000;
inline constexpr std::uint16_t CHUNK_BYTES = 48;  // the most values on one POKE line

// Free bytes of Family Basic v2.1 or less (basicVersion 0), and of v3.0.
inline constexpr std::uint16_t RAM_CAPACITY_V21 = 1982;
inline constexpr std::uint16_t RAM_CAPACITY_V30 = 4086;

// The assembled image: a 16-byte header, then the bytes of RAM_BASE to 0xFFFF. The byte of
// address A lies at the 1-based position A - IMAGE_ADDRESS_OFFSET.
inline constexpr std::int32_t IMAGE_HEADER_BYTES = 16;
inline constexpr std::int32_t IMAGE_ADDRESS_OFFSET = RAM_BASE - IMAGE_HEADER_BYTES - 1;
inline constexpr std::uint64_t FULL_IMAGE_LENGTH = IMAGE_HEADER_BYTES + 0x10000 - RAM_BASE;
// The vectors, low byte first: NMI at 0xFFFA, RESET at 0xFFFC.
inline constexpr std::int32_t NMI_VECTOR_POSITION = 0xFFFA - IMAGE_ADDRESS_OFFSET;
inline constexpr std::int32_t RESET_VECTOR_POSITION = 0xFFFC - IMAGE_ADDRESS_OFFSET;

inline constexpr std::uint16_t ramCapacityFor(std::uint8_t basicVersion) {
    return basicVersion != 0 ? RAM_CAPACITY_V30 : RAM_CAPACITY_V21;
}

}  // namespace quillbrook
