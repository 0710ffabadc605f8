#include "symbol_table.h"

#include <algorithm>

namespace asm6 {

namespace {

constexpr std::size_t NAME_BLOCK_BYTES = 16 * 1024;

}  // namespace

std::size_t SymbolTable::hashOf(std::uint32_t scope, std::string_view name) {
    std::size_t h = std::hash<std::string_view>{}(name);
    return h ^ (static_cast<std::size_t>(scope) * 0x9E3779B97F4A7C15ull);
}

std::uint32_t* SymbolTable::slotFor(std::uint32_t scope, std::string_view name, std::size_t hash) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint32_t& slot = slots_[i];
        if (slot == 0) return &slot;
        const Entry& e = entries_[slot - 1];
        if (e.hash == hash && e.scope == scope && std::string_view(e.name, e.length) == name) {
            return &slot;
        }
    }
}

void SymbolTable::grow() {
    std::vector<std::uint32_t> old(slots_.size() < 64 ? 128 : slots_.size() * 2, 0);
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        std::size_t i = entries_[index].hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(index + 1);
    }
}

const char* SymbolTable::keep(std::string_view name) {
    if (name.size() > NAME_BLOCK_BYTES / 4) {  // a long name gets a block of its own
        longNames_.push_back(std::make_unique<char[]>(name.size()));
        std::copy(name.begin(), name.end(), longNames_.back().get());
        return longNames_.back().get();
    }
    if (nameBlocks_.empty() || blockUsed_ + name.size() > blockSize_) {
        nameBlocks_.push_back(std::make_unique<char[]>(NAME_BLOCK_BYTES));
        blockUsed_ = 0;
        blockSize_ = NAME_BLOCK_BYTES;
    }
    char* at = nameBlocks_.back().get() + blockUsed_;
    std::copy(name.begin(), name.end(), at);
    blockUsed_ += name.size();
    return at;
}

Symbol* SymbolTable::find(std::uint32_t scope, std::string_view name) {
    if (slots_.empty()) return nullptr;
    std::uint32_t slot = *slotFor(scope, name, hashOf(scope, name));
    return slot == 0 ? nullptr : &entries_[slot - 1].symbol;
}

Symbol& SymbolTable::obtain(std::uint32_t scope, std::string_view name) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    std::size_t hash = hashOf(scope, name);
    std::uint32_t* slot = slotFor(scope, name, hash);
    if (*slot != 0) return entries_[*slot - 1].symbol;
    entries_.push_back(
        Entry{keep(name), static_cast<std::uint32_t>(name.size()), scope, hash, Symbol{}});
    *slot = static_cast<std::uint32_t>(entries_.size());
    return entries_.back().symbol;
}

bool SymbolTable::settle(std::uint32_t pass) {
    bool changed = false;
    for (Entry& e : entries_) {
        Symbol& s = e.symbol;
        if (s.definedPass == pass) {
            bool same = s.settledPass + 1 == pass && s.settledKnown == s.known &&
                        (!s.known || s.settledValue == s.value);
            if (!same) changed = true;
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
    for (auto& [spelling, list] : lists_) list.seen = 0;
    changed_ = false;
}

void NamelessLabels::define(std::string_view spelling, std::int32_t address) {
    auto it = lists_.find(spelling);
    if (it == lists_.end()) it = lists_.emplace(std::string(spelling), List{}).first;
    List& list = it->second;
    std::uint32_t k = list.seen++;
    if (k < list.addresses.size()) {
        if (list.addresses[k] != address || k >= list.lastCount) changed_ = true;
        list.addresses[k] = address;
    } else {
        list.addresses.push_back(address);
        changed_ = true;
    }
}

Value NamelessLabels::before(std::string_view spelling) const {
    auto it = lists_.find(spelling);
    if (it == lists_.end() || it->second.seen == 0) return Value{0, false};
    return Value{it->second.addresses[it->second.seen - 1], true};
}

Value NamelessLabels::after(std::string_view spelling) const {
    auto it = lists_.find(spelling);
    if (it == lists_.end() || it->second.seen >= it->second.lastCount) return Value{0, false};
    return Value{it->second.addresses[it->second.seen], true};
}

bool NamelessLabels::isSpelling(std::string_view spelling) const {
    return lists_.find(spelling) != lists_.end();
}

bool NamelessLabels::settle() {
    for (auto& [spelling, list] : lists_) {
        if (list.seen != list.lastCount) changed_ = true;
        list.addresses.resize(list.seen);
        list.lastCount = list.seen;
    }
    return changed_;
}

}  // namespace asm6
