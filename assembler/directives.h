// The directive table: every directive name (without its optional leading '.') with the one
// handler that assembles it. "=" and EQU are in the table too; their handlers get the name
// written before them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "scanner.h"

namespace asm6 {

class Context;

// name: the directive as written, or for "=" and EQU the name being defined. The scanner is
// after the directive; the handler reads its operand.
using DirectiveHandler = void (*)(Context& ctx, Scanner& s, std::string_view name);

struct Directive {
    std::string_view name;  // upper case
    DirectiveHandler handler;
    bool conditional;  // IF and its kin: also handled in lines that are skipped
};

// The directive of a word, case-insensitive and with or without a leading '.'; nullptr if none.
const Directive* findDirective(std::string_view word);

// Every row, in alphabetical order.
std::span<const Directive> directiveTable();

// How findDirective hashes the table: the number of an upper-case name (FNV-1a) and the
// slots, 2^DIRECTIVE_SLOT_BITS of them.
constexpr std::uint32_t directiveKey(std::string_view upper) {
    std::uint32_t h = 2166136261u;
    for (char c : upper) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}
constexpr int DIRECTIVE_SLOT_BITS = 8;

}  // namespace asm6
