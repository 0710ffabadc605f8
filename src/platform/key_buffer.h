// The queue of key presses between the window (the only writer) and the run (the only
// reader). Each side moves only its own end, so the queue needs no lock; a key pushed while
// KEY_BUFFER_CAPACITY keys are waiting is dropped by the writer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillbrook {

inline constexpr std::size_t KEY_BUFFER_CAPACITY = 15;

// The character codes of the keys that the run and the message boxes act on; every window
// delivers these keys with these codes.
inline constexpr std::uint8_t BACKSPACE_CODE = 8;
inline constexpr std::uint8_t TAB_CODE = 9;
inline constexpr std::uint8_t ENTER_CODE = 13;
inline constexpr std::uint8_t ESCAPE_CODE = 27;

// Which special key was pressed. Only the message boxes look at it (Left and Right move between
// the buttons); for the run every special key is alike.
enum class SpecialKey : std::uint8_t {
    Unnamed,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    Function,  // F1 to F12 (and the shifted function keys of terminals that have them)
};

// A character code from 1 to 255, or a special key (arrows, function keys, Home, End, Insert,
// Delete, Page Up, Page Down) that carries no code.
struct Key {
    bool special = false;
    std::uint8_t code = 0;
    SpecialKey name = SpecialKey::Unnamed;  // set by windows that know it; meaningful if special

    static Key character(std::uint8_t c) { return Key{false, c}; }
    static Key specialKey(SpecialKey name = SpecialKey::Unnamed) { return Key{true, 0, name}; }

    // The name is left out: every special key equals every other, as the run sees them.
    bool operator==(const Key& other) const {
        return special == other.special && code == other.code;
    }
};

class KeyBuffer {
  public:
    // Writer side. Returns false (and drops the key) when the queue is full.
    bool push(Key key) { return push(key, discards()); }

    // Writer side, for a key that was read when discards() was readAt: a discardAll() since
    // then drops it, even when it comes in after the discard.
    bool push(Key key, std::uint32_t readAt) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % SLOTS;
        if (next == head_.load(std::memory_order_acquire)) return false;
        slots_[tail] = Slot{key, readAt};
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Reader side: the oldest key, if any.
    std::optional<Key> pop() {
        for (;;) {
            const std::size_t head = head_.load(std::memory_order_relaxed);
            if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
            const Slot slot = slots_[head];
            head_.store((head + 1) % SLOTS, std::memory_order_release);
            if (slot.readAt == discards()) return slot.key;
        }
    }

    // Reader side: drops every waiting key, and every key read before this call that a window
    // still holds back for room (see push with readAt).
    void discardAll() {
        discards_.fetch_add(1, std::memory_order_acq_rel);
        while (pop()) {
        }
    }

    // How often discardAll() has been called.
    std::uint32_t discards() const { return discards_.load(std::memory_order_acquire); }

    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

    std::size_t size() const {
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        return (tail + SLOTS - head) % SLOTS;
    }

    bool full() const { return size() == KEY_BUFFER_CAPACITY; }

  private:
    static constexpr std::size_t SLOTS = KEY_BUFFER_CAPACITY + 1;
    struct Slot {
        Key key;
        std::uint32_t readAt = 0;
    };
    std::array<Slot, SLOTS> slots_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
    std::atomic<std::uint32_t> discards_{0};
};

}  // namespace quillbrook
