#include "convert/image_reader.h"

#include "step/step_numbers.h"

namespace quillbrook {

StepOutcome readImage(RunState& state, FileTable& files, ReadValues& values, StepControl& control) {
    state.imageFile = files.lowestFreeNumber();
    const int imageOpen = files.openImage(state.imageFile, state.imagePath);
    if (!control.carryOn(imageOpen, STEP_OPEN_IMAGE)) return StepOutcome::End;
    // When the image could not be opened, its number is free again and the listing takes it.
    state.listingFile = files.lowestFreeNumber();
    if (!control.carryOn(files.openListing(state.listingFile, state.listingPath),
                         STEP_OPEN_LISTING))
        return StepOutcome::End;

    state.ramCapacity = ramCapacityFor(state.basicVersion);

    // An image without the whole window holds no vectors: its zeros would be taken for
    // addresses and reported as the wrong fault. A failed measurement fails the test. Where
    // the image could not be opened at all, its number is the listing's and nothing is
    // measured.
    if (imageOpen == NO_FAILURE) {
        std::uint64_t length = 0;
        const int measured = files.length(state.imageFile, length);
        if (!control.carryOn(measured, STEP_MEASURE_IMAGE)) return StepOutcome::End;
        if (measured == NO_FAILURE) state.imageLength = length;
        if (measured != NO_FAILURE || state.imageLength < FULL_IMAGE_LENGTH) {
            state.errorCode = ERROR_IMAGE_TOO_SHORT;
            return StepOutcome::Refuse;
        }
    }

    // Each vector: its low byte, then a 16-bit read from its high byte on whose high half (the
    // next slot's byte) falls away.
    auto readVector = [&](std::int32_t position, int lowStep, int highStep,
                          std::uint16_t& address) {
        if (!control.carryOn(files.readByteAt(state.imageFile, position, values.byte), lowStep))
            return false;
        const std::uint8_t low = values.byte;
        if (!control.carryOn(files.readWordAt(state.imageFile, position + 1, values.word),
                             highStep))
            return false;
        address = static_cast<std::uint16_t>(values.word * 256u + low);
        return true;
    };
    if (!readVector(NMI_VECTOR_POSITION, STEP_READ_END_LOW, STEP_READ_END_HIGH, state.endAddress))
        return StepOutcome::End;
    if (!readVector(RESET_VECTOR_POSITION, STEP_READ_START_LOW, STEP_READ_START_HIGH,
                    state.startAddress))
        return StepOutcome::End;

    state.pokeAddress = state.startAddress;
    state.bytesLeft = static_cast<std::uint16_t>(state.endAddress - state.startAddress);

    const std::uint32_t windowEnd = std::uint32_t{RAM_BASE} + state.ramCapacity;
    // Code below the window would POKE header bytes, or nothing, and call an address outside RAM.
    if (state.startAddress > windowEnd || state.startAddress < RAM_BASE) {
        state.errorCode = ERROR_START_OUTSIDE_RAM;
        return StepOutcome::Refuse;
    }
    if (std::uint32_t{state.startAddress} + state.bytesLeft > windowEnd) {
        state.errorCode = ERROR_END_BEYOND_RAM;
        return StepOutcome::Refuse;
    }

    const std::int64_t firstCodePosition =
        static_cast<std::int64_t>(state.startAddress) - IMAGE_ADDRESS_OFFSET;
    if (!control.carryOn(files.setPosition(state.imageFile, firstCodePosition),
                         STEP_POSITION_IMAGE))
        return StepOutcome::End;
    return StepOutcome::Continue;
}

}  // namespace quillbrook
