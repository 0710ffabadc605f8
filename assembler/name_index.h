// An index by name over values kept elsewhere (the EQUs, the macros), for the lookups that
// lines make all the time: open addressing by the hash a symbol lookup uses, so a lookup is the
// hash, a probe or two and one comparison, and a name that is not there usually costs no comparison
// at all.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbol_name.h"

namespace asm6 {

template <class T>
class NameIndex {
  public:
    // The value of name, or nullptr.
    T* find(std::string_view name) const { return count_ == 0 ? nullptr : find(SymbolName(name)); }
    // The same for a name whose hash is known.
    T* find(const SymbolName& name) const {
        if (count_ == 0) return nullptr;
        for (std::size_t i = slotOf(name.hash);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.value == nullptr) return nullptr;
            if (s.hash == name.hash && sameNameOfHash(*s.name, name.text)) return s.value;
        }
    }
    // Adds a name that is not there yet; the name and the value must stay where they are.
    void add(const std::string& name, T* value) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        place(Slot{SymbolName(name).hash, &name, value});
        ++count_;
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        const std::string* name = nullptr;
        T* value = nullptr;  // nullptr: the slot is free
    };

    // A short name's hash is its bytes: multiplied, and the slot taken from the top bits of the
    // product, which every byte reaches (bits in the middle miss the last bytes of a name such
    // as "name123").
    std::size_t slotOf(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    // Whether two names of the same hash are the same. A name of up to eight bytes hashes to
    // its head and its length, which the hash of another name of that length can equal only
    // by having the same head: the lengths tell.
    static bool sameNameOfHash(const std::string& a, std::string_view b) {
        if (a.size() != b.size()) return false;
        if (b.size() <= 8) return true;
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    void place(const Slot& slot) {
        std::size_t i = slotOf(slot.hash);
        while (slots_[i].value != nullptr) i = (i + 1) & mask_;
        slots_[i] = slot;
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        shift_ = 64 - std::countr_zero(slots_.size());
        for (const Slot& s : old) {
            if (s.value != nullptr) place(s);
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 63;  // 64 less the bits of a slot number
    std::size_t count_ = 0;
};

}  // namespace asm6
