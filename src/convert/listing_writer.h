// Writes the Family Basic listing: numbered POKE lines of up to CHUNK_BYTES values that store
// the code from startAddress on, then one CALL line, every line ending with CR LF; then refuses
// a listing longer than ramCapacity bytes (code 4).
#pragma once

#include <string>

#include "convert/file_table.h"
#include "convert/image_reader.h"
#include "step/run_state.h"
#include "step/step_outcome.h"
#include "step/unhandled_errors.h"

namespace quillbrook {

inline constexpr int ERROR_LISTING_TOO_LONG = 4;

// The pieces of a listing line for pokeCompression 0 ("&H" values) and for any other value
// ("&" alone).
struct ListingForm {
    const char* pokeHead;
    const char* valueSeparator;
    const char* callHead;
};
inline constexpr ListingForm LISTING_FORM_HEX_PREFIX = {" POKE &H", ",&H", " CALL &H"};
inline constexpr ListingForm LISTING_FORM_SHORT_PREFIX = {" POKE &", ",&", " CALL &"};

const ListingForm& listingFormFor(std::uint8_t pokeCompression);

// The line number from its tens and units digits: "7", "10", "42".
std::string lineNumberText(std::uint8_t lineTens, std::uint8_t lineUnits);

StepOutcome writeListing(RunState& state, FileTable& files, ReadValues& values,
                         StepControl& control);

}  // namespace quillbrook
