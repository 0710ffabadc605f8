// Per site of one kind (the how-manieth such operand of a pass, in source order), whether a
// pass had to take its larger form: once taken, it stays, so that the passes settle. The first
// pass meets the sites in order, each for the first time, and most programs have one pass, so
// a new site is recorded without a call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace asm6 {

class SiteChoices {
  public:
    // Whether the site keeps its smaller form: only while its value has always fitted it.
    [[gnu::always_inline]] bool keepsSmall(std::size_t site, bool fits) {
        if (site >= seen_) {  // the next new one
            if (seen_ == room_) grow();
            large_[seen_++] = fits ? 0 : 1;
            return fits;
        }
        if (!fits) large_[site] = 1;
        return large_[site] == 0;
    }

    // The same in two steps, for a caller that may still turn back after the first: whether
    // the site is recorded without growing the room, and what keepsSmall would answer; then
    // record, only where roomFor(site).
    [[gnu::always_inline]] bool roomFor(std::size_t site) const {
        return site < seen_ || seen_ != room_;
    }
    [[gnu::always_inline]] bool wouldKeepSmall(std::size_t site, bool fits) const {
        return fits && (site >= seen_ || large_[site] == 0);
    }
    // The same for a site not met before (isNew), which is the next one.
    [[gnu::always_inline]] bool isNew(std::size_t site) const { return site >= seen_; }
    [[gnu::always_inline]] bool roomForNew() const { return seen_ != room_; }
    [[gnu::always_inline]] void recordNew(bool fits) { large_[seen_++] = fits ? 0 : 1; }
    [[gnu::always_inline]] void record(std::size_t site, bool fits) {
        if (site >= seen_) {
            large_[seen_++] = fits ? 0 : 1;
        } else if (!fits) {
            large_[site] = 1;
        }
    }

    // How many sites the program is likely to have, for the size of the first room: made at
    // about its final size, it is neither copied as it grows nor much larger than its use.
    void expect(std::size_t sites) { expected_ = sites; }

  private:
    static constexpr std::size_t MIN_ROOM = 64;
    static constexpr std::size_t MAX_FIRST_ROOM = 16384;
    [[gnu::noinline]] void grow() {
        std::size_t room = room_ * 2;
        if (room_ == 0) room = std::clamp(expected_, MIN_ROOM, MAX_FIRST_ROOM);
        // Not cleared: a site's byte is written when the site is first met, before any read.
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        std::copy(large_.get(), large_.get() + seen_, larger.get());
        large_ = std::move(larger);
        room_ = room;
    }

    std::unique_ptr<std::uint8_t[]> large_;  // room_ bytes, seen_ of them in use
    std::size_t room_ = 0;
    std::size_t seen_ = 0;
    std::size_t expected_ = 0;
};

}  // namespace asm6
