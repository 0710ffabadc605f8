// Named symbols and nameless labels, kept across passes. A symbol lives in a scope: 0 is the
// global one; '@' locals live in the scope opened by the last non-local label; labels of a macro
// expansion or REPT repetition live in that expansion's scope. Scope numbers are handed out in
// source order, so the same line gets the same scope in every pass.
//
// A symbol defined in the previous pass but not yet in this one still gives that pass's value
// (a forward reference); at the end of a pass settle() says whether anything moved, which is
// what decides whether another pass is needed.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "expression.h"

namespace asm6 {

enum class SymbolKind : std::uint8_t { Label, Assigned };

struct Symbol {
    std::int32_t value = 0;
    bool known = false;
    SymbolKind kind = SymbolKind::Label;
    std::uint32_t definedPass = 0;  // the last pass that gave it a value
    std::uint32_t fileId = 0;       // where that happened
    std::uint32_t line = 0;
    // As it stood at the end of the pass settledPass.
    std::int32_t settledValue = 0;
    bool settledKnown = false;
    std::uint32_t settledPass = 0;
};

class SymbolTable {
  public:
    // The symbol, or nullptr when the scope never had that name. Pointers stay valid for the
    // table's whole life.
    Symbol* find(std::uint32_t scope, std::string_view name);
    // The symbol, created without a value when missing.
    Symbol& obtain(std::uint32_t scope, std::string_view name);
    // Whether the symbol has a value that this pass may use.
    static bool visible(const Symbol& s, std::uint32_t pass) {
        return s.definedPass == pass || (pass > 1 && s.definedPass == pass - 1);
    }
    // Ends pass `pass`: true when a symbol got, lost or changed its value since the last pass.
    bool settle(std::uint32_t pass);
    std::size_t size() const { return entries_.size(); }

  private:
    // Open addressing over indexes into entries_, names kept in blocks of their own: a symbol
    // costs about a third of a node-based map's memory.
    struct Entry {
        const char* name;
        std::uint32_t length;
        std::uint32_t scope;
        std::size_t hash;
        Symbol symbol;
    };
    static std::size_t hashOf(std::uint32_t scope, std::string_view name);
    std::uint32_t* slotFor(std::uint32_t scope, std::string_view name, std::size_t hash);
    void grow();
    const char* keep(std::string_view name);

    std::deque<Entry> entries_;
    std::vector<std::uint32_t> slots_;                 // entry index + 1; 0 is empty
    std::vector<std::unique_ptr<char[]>> nameBlocks_;  // the last one is being filled
    std::vector<std::unique_ptr<char[]>> longNames_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
};

// Labels spelled only with '+' or only with '-', optionally with a name ("+", "--", "+loop").
// Each spelling keeps the addresses of its labels in source order.
class NamelessLabels {
  public:
    void beginPass();
    void define(std::string_view spelling, std::int32_t address);
    // Nearest label of that spelling before the current line (defined this pass).
    Value before(std::string_view spelling) const;
    // Nearest label of that spelling after the current line (from the previous pass).
    Value after(std::string_view spelling) const;
    bool isSpelling(std::string_view spelling) const;
    // Ends the pass: true when a label moved, appeared or went away.
    bool settle();
    bool changed() const { return changed_; }

  private:
    struct List {
        std::vector<std::int32_t> addresses;
        std::uint32_t seen = 0;       // labels of this spelling met so far this pass
        std::uint32_t lastCount = 0;  // how many the previous pass had
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, List, Hash, std::equal_to<>> lists_;
    bool changed_ = false;
};

}  // namespace asm6
