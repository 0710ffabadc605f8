// Opens the assembled image and the listing, refuses an image too short to hold the vectors
// (code 10), reads the code's start and end from the image's RESET and NMI vectors, refuses
// code outside the RAM window of the chosen Family Basic version (codes 5 and 7) and positions
// the image at the first code byte.
#pragma once

#include <cstdint>

#include "convert/file_table.h"
#include "step/run_state.h"
#include "step/step_outcome.h"
#include "step/unhandled_errors.h"

namespace quillbrook {

// The byte and the 16-bit value that the last successful read gave. A read that fails leaves
// them as they were, and the steps after it use those values.
struct ReadValues {
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
};

inline constexpr int ERROR_START_OUTSIDE_RAM = 5;
inline constexpr int ERROR_END_BEYOND_RAM = 7;
inline constexpr int ERROR_IMAGE_TOO_SHORT = 10;

StepOutcome readImage(RunState& state, FileTable& files, ReadValues& values, StepControl& control);

}  // namespace quillbrook
