/*
 * Turns the code bytes of the open image into numbered text lines, one chunk per line, and ends
 * with a line that calls the start address. The image is read sequentially, so readImage must
 * first have positioned it and set the addresses and bytesLeft in the shared RunState. The result
 * of each file call goes through StepControl, which decides whether the run ends there or goes on.
 */
#include "convert/listing_writer.h"

#include "convert/hex_text.h"
#include "step/step_numbers.h"

namespace quillbrook {

const ListingForm& listingFormFor(std::uint8_t pokeCompression) {
    return pokeCompression == 0 ? LISTING_FORM_HEX_PREFIX : LISTING_FORM_SHORT_PREFIX;
}

std::string lineNumberText(std::uint8_t lineTens, std::uint8_t lineUnits) {
    std::string text;
    // A zero tens digit is left out, so 0 and 7 give "7", not "07".
    if (lineTens != 0) text.push_back(static_cast<char>('0' + lineTens));
    text.push_back(static_cast<char>('0' + lineUnits));
    return text;
}

StepOutcome writeListing(RunState& state, FileTable& files, ReadValues& values,
                         StepControl& control) {
    const ListingForm& form = listingFormFor(state.pokeCompression);
    do {
        // A remainder of exactly CHUNK_BYTES takes the else branch: it becomes the last, full line
        // and no empty one follows.
        if (state.bytesLeft > CHUNK_BYTES) {
            state.chunkLength = CHUNK_BYTES;
            state.bytesLeft -= CHUNK_BYTES;
        } else {
            state.chunkLength = state.bytesLeft;
            state.moreChunks = false;
        }
        for (std::uint16_t i = 0; i < state.chunkLength; ++i) {
            // A failed read leaves the byte of the last read that worked.
            if (!control.carryOn(files.readByte(state.imageFile, values.byte), STEP_READ_CODE_BYTE))
                return StepOutcome::End;
            state.chunkBuffer[i] = values.byte;
        }
        state.lineText = lineNumberText(state.lineTens, state.lineUnits);
        state.lineText += form.pokeHead;
        state.lineText += hexText(state.pokeAddress);
        for (std::uint16_t i = 0; i < state.chunkLength; ++i) {
            state.lineText += form.valueSeparator;
            state.lineText += hexText(state.chunkBuffer[i]);
        }
        if (!control.carryOn(files.writeLine(state.listingFile, state.lineText),
                             STEP_WRITE_POKE_LINE))
            return StepOutcome::End;
        // Only the last chunk can be shorter than CHUNK_BYTES, and no POKE line follows it, so the
        // full step is enough.
        state.pokeAddress = static_cast<std::uint16_t>(state.pokeAddress + CHUNK_BYTES);
        if (++state.lineUnits == 10) {
            state.lineUnits = 0;
            ++state.lineTens;
        }
    } while (state.moreChunks);

    state.lineText = lineNumberText(state.lineTens, state.lineUnits);
    state.lineText += form.callHead;
    state.lineText += hexText(state.startAddress);
    if (!control.carryOn(files.writeLine(state.listingFile, state.lineText), STEP_WRITE_CALL_LINE))
        return StepOutcome::End;

    std::uint64_t length = 0;
    const int measured = files.length(state.listingFile, length);
    if (!control.carryOn(measured, STEP_MEASURE_LISTING)) return StepOutcome::End;
    // A length that cannot be measured counts as too long.
    if (measured != NO_FAILURE || length > state.ramCapacity) {
        state.errorCode = ERROR_LISTING_TOO_LONG;
        return StepOutcome::Refuse;
    }
    return StepOutcome::Continue;
}

}  // namespace quillbrook
