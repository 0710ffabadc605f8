#include "symbol_table.h"

namespace asm6 {

std::size_t SymbolKeyHash::operator()(const SymbolKeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.name);
    return h ^ (static_cast<std::size_t>(k.scope) * 0x9E3779B97F4A7C15ull);
}

Symbol* SymbolTable::find(std::uint32_t scope, std::string_view name) {
    auto it = symbols_.find(SymbolKeyView{scope, name});
    return it == symbols_.end() ? nullptr : &it->second;
}

Symbol& SymbolTable::obtain(std::uint32_t scope, std::string_view name) {
    auto it = symbols_.find(SymbolKeyView{scope, name});
    if (it != symbols_.end()) return it->second;
    return symbols_.emplace(SymbolKey{scope, std::string(name)}, Symbol{}).first->second;
}

bool SymbolTable::settle(std::uint32_t pass) {
    bool changed = false;
    for (auto& [key, s] : symbols_) {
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
