// The bytes an assembly pass emits. Room is made ahead of the bytes, a KiB at a time, so
// that an instruction's bytes are stored through a pointer without a check per byte; only the
// first size() bytes are the output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assembly_limits.h"

namespace asm6 {

class OutputBytes {
  public:
    std::size_t size() const { return used_; }
    // Address space only, as std::vector::reserve.
    std::size_t capacity() const { return storage_.capacity(); }
    void reserve(std::size_t n) { storage_.reserve(n); }
    void clear() { used_ = 0; }

    // Where the next n bytes go; they count as output at once.
    [[gnu::always_inline]] std::uint8_t* extend(std::size_t n) {
        if (storage_.size() - used_ < n) [[unlikely]]
            makeRoom(n);
        std::uint8_t* at = storage_.data() + used_;
        used_ += n;
        return at;
    }
    // Whether n more bytes fit the room made already and keep the output within
    // MAX_OUTPUT_BYTES: one comparison for both, for the callers' fast paths.
    [[gnu::always_inline]] bool fitsInRoom(std::size_t n) const {
        return roomWithinLimit_ - used_ >= n;
    }
    // Where the next n bytes go, when they fit the room (fitsInRoom).
    [[gnu::always_inline]] std::uint8_t* extendInRoom(std::size_t n) {
        std::uint8_t* at = storage_.data() + used_;
        used_ += n;
        return at;
    }
    void push_back(std::uint8_t b) { *extend(1) = b; }
    void append(const std::uint8_t* bytes, std::size_t n) {
        std::copy(bytes, bytes + n, extend(n));
    }
    void append(std::size_t n, std::uint8_t value) { std::fill_n(extend(n), n, value); }

    std::uint8_t& operator[](std::size_t i) { return storage_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return storage_[i]; }

    // The output, moved out; the buffer is empty after.
    std::vector<std::uint8_t> take() {
        storage_.resize(used_);
        used_ = 0;
        roomWithinLimit_ = 0;
        return std::move(storage_);
    }

  private:
    // The room is made a KiB at a time: the memory reserved but not yet written is not
    // touched, and a KiB is cleared by a few vector stores rather than a string instruction.
    static constexpr std::size_t ROOM_STEP = 1024;
    [[gnu::noinline]] void makeRoom(std::size_t n) {
        std::size_t size = std::max(used_ + n, storage_.size() + ROOM_STEP);
        if (size > storage_.capacity() && used_ + n <= storage_.capacity()) {
            size = storage_.capacity();  // the rest of the reserve first
        }
        storage_.resize(size);
        roomWithinLimit_ = std::min(storage_.size(), MAX_OUTPUT_BYTES);
    }

    std::vector<std::uint8_t> storage_;
    std::size_t used_ = 0;
    // storage_.size(), but at most MAX_OUTPUT_BYTES; never below used_, as the callers keep the
    // output within that limit.
    std::size_t roomWithinLimit_ = 0;
};

}  // namespace asm6
