/*
 * Stores scoped symbols in a growing hash table and works out at the end of a pass whether a
 * symbol or nameless label moved. Slots hold a hash and an entry number, while entries sit in
 * fixed chunks, so growth replaces only the slots and symbol pointers stay valid. Both classes
 * compare a pass with the one before: settle() on the table relies on pass numbers that rise by
 * one, and nameless labels need beginPass() before a pass's definitions and settle() after them.
 */
#include "symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

namespace asm6 {

namespace {

constexpr std::size_t NAME_BLOCK_BYTES = 16 * 1024;
// A power of two, as every slot count must be: slotMask_ is the count less one.
constexpr std::size_t MIN_SLOTS = 128;
// A guess beyond this is not trusted for the first table: a large source of few symbols would
// clear a large table for nothing (16384 slots take 128 KiB).
constexpr std::size_t MAX_FIRST_SLOTS = 16384;

}  // namespace

SymbolTable::~SymbolTable() {
    for (Entry* chunk : chunks_) {
        ::operator delete(chunk);  // entries are trivially destructible
    }
}

void SymbolTable::grow() {
    const std::size_t oldCount = slotCount();
    std::size_t count = oldCount * 2;
    if (oldCount == 0) {  // at most half full with the symbols expected
        // With 300 symbols expected, wanted is 600 and the table gets 1024 slots, growing again at
        // 512 symbols. With none expected, MIN_SLOTS decides.
        const std::size_t wanted = std::min(expected_, MAX_FIRST_SLOTS / 2) * 2;
        count = std::max(MIN_SLOTS, std::bit_ceil(wanted));
    }
    // Value-initialised, so all empty: a plain loop of stores, where filling a vector with a
    // copy of an empty slot costs more.
    std::unique_ptr<Slot[]> old = std::exchange(ownedSlots_, std::make_unique<Slot[]>(count));
    slots_ = ownedSlots_.get();
    slotMask_ = count - 1;
    growAt_ = count / 2;
    // The hash kept in each slot is enough to place it again, so no entry is read. Names already
    // differ, so the first empty slot will do.
    for (std::size_t k = 0; k < oldCount; ++k) {
        const Slot s = old[k];
        if (s.entry == 0) continue;
        std::size_t i = s.hash & slotMask_;
        while (slots_[i].entry != 0) i = (i + 1) & slotMask_;
        slots_[i] = s;
    }
}

void SymbolTable::keepLong(std::size_t i, std::string_view name) {
    // Entries with short names in between are filled with nullptr. Doubling keeps repeated growth
    // cheap.
    if (longNames_.size() <= i) longNames_.resize(std::max(i + 1, longNames_.size() * 2));
    longNames_[i] = keep(name);
}

const char* SymbolTable::keep(std::string_view name) {
    // Names up to 4096 bytes share blocks, so starting a new block leaves less than a quarter of
    // the old one unused. The longer ones go in a separate list because the last of nameBlocks_
    // must remain the block being filled.
    if (name.size() > NAME_BLOCK_BYTES / 4) {  // a long name gets a block of its own
        ownNameBlocks_.push_back(std::make_unique<char[]>(name.size()));
        std::copy(name.begin(), name.end(), ownNameBlocks_.back().get());
        return ownNameBlocks_.back().get();
    }
    if (nameBlocks_.empty() || blockUsed_ + name.size() > blockSize_) {
        nameBlocks_.push_back(std::make_unique_for_overwrite<char[]>(NAME_BLOCK_BYTES));
        blockUsed_ = 0;
        blockSize_ = NAME_BLOCK_BYTES;
    }
    char* at = nameBlocks_.back().get() + blockUsed_;
    copyName(name, at);
    blockUsed_ += name.size();
    return at;
}

void SymbolTable::copyName(std::string_view name, char* to) {
    const std::size_t n = name.size();
    // For 11 bytes, the words cover bytes 0 to 7 and 3 to 10. Below 8 bytes the second load would
    // start before the name.
    if (n > 8 && n <= 16) {  // most kept names: two words, which may overlap, and no call
        std::uint64_t first = SymbolName::load(name.data());
        std::uint64_t last = SymbolName::load(name.data() + n - 8);
        std::memcpy(to, &first, 8);
        std::memcpy(to + n - 8, &last, 8);
        return;
    }
    std::copy(name.begin(), name.end(), to);
}

// Call only when the last chunk is full: entry() finds an entry by dividing its number by the
// chunk size, so a gap would shift all later ones.
void SymbolTable::addChunk() {
    chunks_.push_back(static_cast<Entry*>(::operator new(sizeof(Entry) * CHUNK_ENTRIES)));
    nextEntry_ = chunks_.back();
    chunkEnd_ = nextEntry_ + CHUNK_ENTRIES;
}

void SymbolTable::addScopeWords(std::size_t word) {
    // With 4 words and word 5 wanted, this makes 8. New bits are zero, meaning no symbol in those
    // scopes.
    scopeUsed_.resize(std::max<std::size_t>(word + 1, scopeUsed_.size() * 2), 0);
}

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xD6E8FEB86659FD93ull;
}

}  // namespace

bool SymbolTable::settle(std::uint32_t pass) {
    bool changed = false;
    digest_ = 0;
    firstMoved_ = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        Symbol& s = entry(i).symbol;
        if (s.definedPass == pass) {
            // Two unknown values count as the same whatever number they hold.
            bool same = s.settledPass + 1 == pass && s.settledKnown == s.known &&
                        (!s.known || s.settledValue == s.value);
            if (!same) changed = true;
            // A symbol that did not settle in the previous pass sets changed but is not recorded
            // here, so firstMoved() can give nullptr although settle() returned true.
            if (!same && firstMoved_ == 0 && s.settledPass + 1 == pass) firstMoved_ = i + 1;
            // Entry number, known flag and value take separate bits, so a value passing from one
            // symbol to another alters what is mixed in.
            digest_ = mix(digest_, (static_cast<std::uint64_t>(i) << 33) |
                                       (static_cast<std::uint64_t>(s.known) << 32) |
                                       static_cast<std::uint32_t>(s.value));
            s.settledValue = s.value;
            s.settledKnown = s.known;
            s.settledPass = pass;
        } else if (s.settledPass + 1 == pass) {
            changed = true;  // defined last pass, not this one: its old value must not be used
        }
    }
    return changed;
}

void NamelessLabels::beginPass() {
    // The addresses stay: those from seen onwards are still the previous pass's, which forward
    // references read.
    for (auto& spelling : spellings_) spelling->list.seen = 0;
    changed_ = false;
}

void NamelessLabels::define(std::string_view spelling, std::int32_t address) {
    List* found = find(spelling);
    if (found == nullptr) {
        // Each Spelling has its own allocation, so the list pointers in index_ and lone_ survive
        // growth of spellings_.
        spellings_.push_back(std::make_unique<Spelling>(Spelling{std::string(spelling), {}}));
        index_.add(spellings_.back()->text, &spellings_.back()->list);
        found = &spellings_.back()->list;
        // find() looks up "+" and "-" only in lone_, so without this each definition would make
        // the spelling again.
        if (spelling.size() == 1) lone_[spelling[0] == '+'] = found;
    }
    List& list = *found;
    // If "+" stood at 100 and 200 last pass and the first is now met at 100, k is 0, nothing
    // changed, and nearest() forward then gives 200.
    std::uint32_t k = list.seen++;
    if (k < list.addresses.size()) {
        if (list.addresses[k] != address || k >= list.lastCount) changed_ = true;
        list.addresses[k] = address;
    } else {
        list.addresses.push_back(address);
        changed_ = true;
    }
}

Value NamelessLabels::nearest(std::string_view spelling, bool back, std::uint32_t& seen) const {
    const List* list = find(spelling);
    seen = list == nullptr ? 0 : list->seen;
    if (back) {
        if (seen == 0) return Value{0, false};
        return Value{list->addresses[seen - 1], true};
    }
    // In the first pass lastCount is 0, so every forward reference is unknown.
    if (list == nullptr || seen >= list->lastCount) return Value{0, false};
    return Value{list->addresses[seen], true};
}

Value NamelessLabels::at(std::string_view spelling, std::uint32_t index) const {
    const List* list = find(spelling);
    // Context::nameless records seen - 1 for a backward use and seen for a forward one, so a
    // forward index is valid only once that next label has been defined.
    if (list == nullptr || index >= list->seen) return Value{0, false};
    return Value{list->addresses[index], true};
}

bool NamelessLabels::isSpelling(std::string_view spelling) const {
    return find(spelling) != nullptr;
}

std::uint64_t NamelessLabels::stateDigest() const {
    std::uint64_t h = 0;
    for (const auto& spelling : spellings_) {
        std::uint64_t l = std::hash<std::string>{}(spelling->text);
        for (std::int32_t a : spelling->list.addresses) l = mix(l, static_cast<std::uint32_t>(a));
        h += l;  // the order of the spellings does not count
    }
    return h;
}

bool NamelessLabels::settle() {
    for (auto& spelling : spellings_) {
        List& list = spelling->list;
        // Catches labels that went away, which define() cannot notice. Trimming the list then
        // keeps their addresses out of stateDigest() and the next pass.
        if (list.seen != list.lastCount) changed_ = true;
        list.addresses.resize(list.seen);
        list.lastCount = list.seen;
    }
    return changed_;
}

}  // namespace asm6
