// Named symbols and nameless labels, kept across passes. A symbol lives in a scope: 0 is the
// global one; '@' locals live in the scope opened by the last non-local label; labels of a macro
// expansion or REPT repetition live in that expansion's scope. Scope numbers are handed out in
// source order, so the same line gets the same scope in every pass.
//
// A symbol defined in the previous pass but not yet in this one still gives that pass's value
// (a forward reference); at the end of a pass settle() says whether anything moved, which is
// what decides whether another pass is needed.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "expression.h"
#include "name_index.h"
#include "symbol_name.h"

namespace asm6 {

enum class SymbolKind : std::uint8_t { Label, Assigned };

// The flags lie together, so that a symbol takes 32 bytes and its entry in the table 48.
struct Symbol {
    std::int32_t value = 0;
    bool known = false;
    SymbolKind kind = SymbolKind::Label;
    bool settledKnown = false;      // as it stood at the end of the pass settledPass
    std::uint32_t definedPass = 0;  // the last pass that gave it a value
    std::uint32_t fileId = 0;       // where that happened
    std::uint32_t line = 0;
    // As it stood at the end of the pass settledPass.
    std::int32_t settledValue = 0;
    std::uint32_t settledPass = 0;
    std::uint32_t reassignedPass = 0;  // a pass in which "=" gave it a value more than once
};
static_assert(sizeof(Symbol) == 32);

class SymbolTable {
  public:
    SymbolTable() = default;
    ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // The symbol, or nullptr when the scope never had that name. Pointers stay valid for the
    // table's whole life.
    [[gnu::always_inline]] Symbol* find(std::uint32_t scope, const SymbolName& name) {
        // The global scope's probe needs no test first: before the first symbol there is one
        // empty slot to find.
        if (scope != 0 && !mayHave(scope)) return nullptr;
        const std::uint32_t hash = hashOf(scope, name);
        const std::size_t mask = slotMask_;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot slot = slots_[i];
            if (slot.entry == 0) return nullptr;
            if (slot.hash != hash) continue;
            Entry& e = entry(slot.entry - 1);
            if (matches(e, slot.entry - 1, scope, name)) return &e.symbol;
        }
    }
    // The same for a label line's definition, with no call: a missing symbol is made as
    // fresh() gives it, and made says so. nullptr, with nothing changed, for a name longer
    // than the head or when making it needs more room: obtain does those.
    template <class Fresh>
    [[gnu::always_inline]] Symbol* obtainQuickly(std::uint32_t scope, const SymbolName& name,
                                                 Fresh&& fresh, bool& made) {
        const std::size_t length = name.text.size();
        if (growAt_ == 0 || length > 8 || std::endian::native != std::endian::little) [[unlikely]]
            return nullptr;
        const std::uint32_t hash = hashOf(scope, name);
        const std::size_t mask = slotMask_;
        Slot* slot;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            slot = &slots_[i];
            if (slot->entry == 0) break;
            if (slot->hash != hash) continue;
            Entry& e = entry(slot->entry - 1);
            // A name that fits the head is told apart by it, its length and its scope.
            if (e.head == name.head && e.lengthAndScope == lengthAndScope(length, scope))
                return &e.symbol;
        }
        if (count_ >= growAt_ || nextEntry_ == chunkEnd_ ||
            (scope != 0 && (scope >> 6) >= scopeUsed_.size())) [[unlikely]]
            return nullptr;
        Entry* e = new (nextEntry_++) Entry{name.head, lengthAndScope(length, scope), fresh()};
        *slot = Slot{hash, static_cast<std::uint32_t>(++count_)};
        if (scope != 0) {  // there is room for its bit
            scopeUsed_[scope >> 6] |= std::uint64_t{1} << (scope & 63);
            if (scope > highestScope_) highestScope_ = scope;
        }
        made = true;
        return &e->symbol;
    }
    // Whether the scope ever had a symbol (the global one: whether any scope had).
    bool mayHave(std::uint32_t scope) const {
        if (scope == 0) return count_ != 0;
        std::size_t word = scope >> 6;
        return word < scopeUsed_.size() && ((scopeUsed_[word] >> (scope & 63)) & 1) != 0;
    }
    // The highest scope but the global one that has ever had a symbol (0 when none has): no
    // scope above it has any.
    std::uint32_t highestScope() const { return highestScope_; }
    // The symbol, created without a value when missing. Inline: a label line is little more
    // than this.
    [[gnu::always_inline]] Symbol& obtain(std::uint32_t scope, const SymbolName& name) {
        if (count_ >= growAt_) [[unlikely]]
            grow();  // at most half full: short probes
        const std::uint32_t hash = hashOf(scope, name);
        Slot* slot = slotFor(scope, name, hash);
        if (slot->entry != 0) return entry(slot->entry - 1).symbol;
        return add(*slot, hash, scope, name);
    }
    Symbol* find(std::uint32_t scope, std::string_view name) {
        return find(scope, SymbolName(name));
    }
    Symbol& obtain(std::uint32_t scope, std::string_view name) {
        return obtain(scope, SymbolName(name));
    }
    // Whether the symbol has a value that this pass may use.
    static bool visible(const Symbol& s, std::uint32_t pass) {
        return s.definedPass == pass || (pass > 1 && s.definedPass == pass - 1);
    }
    // Ends pass `pass`: true when a symbol got, lost or changed its value since the last pass.
    bool settle(std::uint32_t pass);
    // After settle(): a digest of every value the pass ended with, and the first symbol (in
    // the order they were made) whose value moved, with its name.
    std::uint64_t stateDigest() const { return digest_; }
    const Symbol* firstMoved(std::string_view& name) {
        if (firstMoved_ == 0) return nullptr;
        const Entry& e = entry(firstMoved_ - 1);
        name =
            std::string_view(nameOf(firstMoved_ - 1), static_cast<std::uint32_t>(e.lengthAndScope));
        return &e.symbol;
    }
    std::size_t size() const { return count_; }
    // How many symbols the program is likely to have (a guess from the size of its source),
    // so that the table is made at once at about its final size when the first symbol comes,
    // rather than grown and rehashed several times. A program without symbols makes none.
    void expect(std::size_t symbols) { expected_ = symbols; }

  private:
    // Open addressing over entry numbers, with the hash in the slot so that a probe rarely
    // touches an entry; entries in chunks that never move, names longer than the head in
    // blocks of their own.
    struct Entry {
        std::uint64_t head;            // as SymbolName::head
        std::uint64_t lengthAndScope;  // compared at once
        Symbol symbol;
    };
    static_assert(sizeof(Entry) == 48);
    static std::uint64_t lengthAndScope(std::size_t length, std::uint32_t scope) {
        return static_cast<std::uint32_t>(length) | std::uint64_t{scope} << 32;
    }
    struct Slot {
        std::uint32_t hash;
        std::uint32_t entry;  // entry number + 1; 0 is empty
    };
    // Small chunks: the last one is mostly unwritten, and the pages it spans cost only where
    // written.
    static constexpr std::size_t CHUNK_BITS = 7;
    static constexpr std::size_t CHUNK_ENTRIES = std::size_t{1} << CHUNK_BITS;

    // One multiplication: every byte of a name reaches the product's top bits. Bits 42 to 63
    // are folded onto the low end, where a slot is taken, each with one of the top eleven
    // (tables have at most 2^22 slots).
    static std::uint32_t hashOf(std::uint32_t scope, const SymbolName& name) {
        const std::uint64_t h = (name.hash + scope * 0x9E3779B97F4A7C15ull) * 0xD6E8FEB86659FD93ull;
        return static_cast<std::uint32_t>(std::rotl(h, 11) ^ (h >> 42));
    }
    Entry& entry(std::size_t i) { return chunks_[i >> CHUNK_BITS][i & (CHUNK_ENTRIES - 1)]; }
    // The slot of the name, or the empty slot where it would go.
    Slot* slotFor(std::uint32_t scope, const SymbolName& name, std::uint32_t hash) {
        const std::size_t mask = slotMask_;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.entry == 0) return &slot;
            if (slot.hash != hash) continue;
            if (matches(entry(slot.entry - 1), slot.entry - 1, scope, name)) return &slot;
        }
    }
    // Most names fit the head; the bytes after it are compared only for longer ones.
    [[gnu::always_inline]] bool matches(const Entry& e, std::size_t i, std::uint32_t scope,
                                        const SymbolName& name) const {
        const std::size_t length = name.text.size();
        return e.head == name.head && e.lengthAndScope == lengthAndScope(length, scope) &&
               (length <= 8 || sameTail(longNames_[i], name.text.data(), length));
    }
    // A name that fits the head is spelled by it (its first byte lowest, so first in memory on
    // a little-endian machine); a longer one is kept apart, by entry number.
    const char* nameOf(std::size_t i) {
        const Entry& e = entry(i);
        if (std::endian::native == std::endian::little &&
            static_cast<std::uint32_t>(e.lengthAndScope) <= 8)
            return reinterpret_cast<const char*>(&e.head);
        return longNames_[i];
    }
    static bool sameTail(const char* a, const char* b, std::size_t n) {
        for (std::size_t i = 8; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    std::size_t slotCount() const { return ownedSlots_ ? slotMask_ + 1 : 0; }
    [[gnu::noinline]] void grow();
    // A new entry for the name in the empty slot, with a symbol without a value.
    [[gnu::always_inline]] Symbol& add(Slot& slot, std::uint32_t hash, std::uint32_t scope,
                                       const SymbolName& name) {
        if (nextEntry_ == chunkEnd_) [[unlikely]]
            addChunk();
        Entry* e =
            new (nextEntry_++) Entry{name.head, lengthAndScope(name.text.size(), scope), Symbol{}};
        // A name that fits the head is spelled by it: nothing to copy.
        const bool inHead = std::endian::native == std::endian::little && name.text.size() <= 8;
        if (!inHead) keepLong(count_, name.text);
        slot = Slot{hash, static_cast<std::uint32_t>(++count_)};
        if (scope != 0) noteScope(scope);  // the global scope has a symbol once the table has one
        return e->symbol;
    }
    void noteScope(std::uint32_t scope) {
        const std::size_t word = scope >> 6;
        if (word >= scopeUsed_.size()) addScopeWords(word);
        scopeUsed_[word] |= std::uint64_t{1} << (scope & 63);
        if (scope > highestScope_) highestScope_ = scope;
    }
    [[gnu::noinline]] void addChunk();
    [[gnu::noinline]] void addScopeWords(std::size_t word);
    // Keeps the name of entry i, one longer than the head.
    [[gnu::noinline]] void keepLong(std::size_t i, std::string_view name);
    const char* keep(std::string_view name);
    static void copyName(std::string_view name, char* to);

    // Whether a scope ever had a symbol: most macro expansions and label scopes have none, and
    // a lookup there would probe the table to its next empty slot for nothing.
    std::vector<std::uint64_t> scopeUsed_;  // one bit per scope
    std::uint32_t highestScope_ = 0;
    // Raw storage: an entry's memory is touched only when the entry is made.
    std::vector<Entry*> chunks_;
    Entry* nextEntry_ = nullptr;  // in the last chunk, up to chunkEnd_
    Entry* chunkEnd_ = nullptr;
    std::size_t count_ = 0;
    std::size_t growAt_ = 0;  // half the slots
    std::uint64_t digest_ = 0;
    std::size_t firstMoved_ = 0;  // entry number + 1
    // slotMask_ + 1 of them; before the first symbol only noSlots_, which is never written.
    Slot* slots_ = noSlots_;
    std::unique_ptr<Slot[]> ownedSlots_;
    std::size_t slotMask_ = 0;
    inline static Slot noSlots_[1] = {};
    std::size_t expected_ = 0;
    std::vector<std::unique_ptr<char[]>> nameBlocks_;  // the last one is being filled
    std::vector<std::unique_ptr<char[]>> ownNameBlocks_;
    // By entry number, the names longer than the head (nullptr for the others, up to the last
    // long one): a lookup of a short name never reads it.
    std::vector<const char*> longNames_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
};

// Labels spelled only with '+' or only with '-', optionally with a name ("+", "--", "+loop").
// Each spelling keeps the addresses of its labels in source order.
class NamelessLabels {
  public:
    void beginPass();
    // Out of line, as a call from the pass loop: few lines are such labels.
    [[gnu::noinline]] void define(std::string_view spelling, std::int32_t address);
    // The nearest label of that spelling before the current line (back: defined this pass) or
    // after it (from the previous pass); seen is how many of the spelling this pass has met.
    Value nearest(std::string_view spelling, bool back, std::uint32_t& seen) const;
    bool isSpelling(std::string_view spelling) const;
    // The index-th label of that spelling in this pass (unknown when there is none).
    Value at(std::string_view spelling, std::uint32_t index) const;
    // Ends the pass: true when a label moved, appeared or went away.
    bool settle();
    bool changed() const { return changed_; }
    // After settle(): a digest of every label's address.
    std::uint64_t stateDigest() const;

  private:
    struct List {
        std::vector<std::int32_t> addresses;
        std::uint32_t seen = 0;       // labels of this spelling met so far this pass
        std::uint32_t lastCount = 0;  // how many the previous pass had
    };
    struct Spelling {
        std::string text;
        List list;
    };
    // The list of a spelling, or nullptr: "-" and "+", the commonest by far, at once; the rest
    // by the index that macro names use, a hash and a probe or two, where a map of strings
    // would compare the bytes of every spelling it finds.
    List* find(std::string_view spelling) const {
        if (spelling.size() == 1 && (spelling[0] == '-' || spelling[0] == '+'))
            return lone_[spelling[0] == '+'];
        return index_.find(spelling);
    }
    std::vector<std::unique_ptr<Spelling>> spellings_;  // where the index's names stay
    NameIndex<List> index_;
    List* lone_[2] = {nullptr, nullptr};  // of "-" and "+", once made
    bool changed_ = false;
};

}  // namespace asm6
