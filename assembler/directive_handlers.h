// The handlers of the directive table and the operand helpers they share. Each handler reads
// the directive's operand from the scanner and assembles it into the context; see directives.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scanner.h"

namespace asm6 {

class Context;

// The value of an optional ", fill" operand, or the FILLVALUE when there is none. False when
// the operand is there but unusable (reported).
bool optionalFill(Context& ctx, Scanner& s, std::uint8_t& fill);
// A file name: quoted (a backslash escapes only a quote or a backslash, so Windows paths can be
// written as they are) or the bare text up to the end of the operand or, with stopAtComma, ','.
bool fileName(Context& ctx, Scanner& s, std::string& name, bool stopAtComma);
// An address operand that must be known now, 0 or more.
bool knownAddress(Context& ctx, Scanner& s, std::int64_t& address, std::string_view directive);
inline void consumeAll(Scanner& s) { s.setPosition(s.text().size()); }

// Data: DB, DW, DL, DH, HEX, DSB, DSW, INCBIN (data_directives.cpp).
void doBytes(Context& ctx, Scanner& s, std::string_view);
void doWords(Context& ctx, Scanner& s, std::string_view);
void doLows(Context& ctx, Scanner& s, std::string_view);
void doHighs(Context& ctx, Scanner& s, std::string_view);
void doHex(Context& ctx, Scanner& s, std::string_view);
void doDsb(Context& ctx, Scanner& s, std::string_view);
void doDsw(Context& ctx, Scanner& s, std::string_view);
void doIncbin(Context& ctx, Scanner& s, std::string_view);

// Blocks: IF and its kin, MACRO, REPT, ENUM (block_directives.cpp).
void doIf(Context& ctx, Scanner& s, std::string_view);
void doIfdef(Context& ctx, Scanner& s, std::string_view);
void doIfndef(Context& ctx, Scanner& s, std::string_view);
void doElseif(Context& ctx, Scanner& s, std::string_view);
void doElse(Context& ctx, Scanner& s, std::string_view);
void doEndif(Context& ctx, Scanner& s, std::string_view);
void doMacro(Context& ctx, Scanner& s, std::string_view);
void doEndm(Context& ctx, Scanner& s, std::string_view);
void doRept(Context& ctx, Scanner& s, std::string_view);
void doEndr(Context& ctx, Scanner& s, std::string_view);
void doEnum(Context& ctx, Scanner& s, std::string_view);
void doEnde(Context& ctx, Scanner& s, std::string_view);

}  // namespace asm6
