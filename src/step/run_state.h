// The one record that holds every value of a run. Created once before the first step with the
// values below; every step reads and writes it directly. Nothing of it outlives the process.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "step/ram_window.h"

namespace quillbrook {

struct RunState {
    std::string sourcePath;            // as typed
    std::string imagePath;             // derived from sourcePath
    std::string listingPath;           // derived from sourcePath
    std::uint8_t basicVersion = 0;     // 0 = v2.1 or less, 1 = v3.0
    std::uint8_t pokeCompression = 0;  // 0 = "&Hxx" values, 1 = "&xx"
    std::uint8_t errorCode = 0;        // 0 = no failure, else a key of FAILURE_MESSAGES
    std::int32_t imageFile = 0;        // 0 = no file
    std::int32_t listingFile = 0;      // 0 = no file
    std::uint64_t imageLength = 0;     // bytes, measured before the vectors are read
    std::uint16_t ramCapacity = 0;
    std::uint16_t startAddress = 0;  // RESET vector
    std::uint16_t endAddress = 0;    // NMI vector
    std::uint16_t bytesLeft = 0;
    std::uint16_t pokeAddress = 0;
    // The listing writer's starting point: line 1, another POKE line to come. Set here and
    // nowhere else before the first POKE line.
    std::uint8_t lineTens = 0;
    std::uint8_t lineUnits = 1;
    bool moreChunks = true;
    std::uint16_t chunkLength = 0;
    std::array<std::uint8_t, CHUNK_BYTES> chunkBuffer{};
    std::string lineText;
};

}  // namespace quillbrook
