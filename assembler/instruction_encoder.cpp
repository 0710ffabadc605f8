#include "instruction_encoder.h"

#include <cstdio>
#include <string>

#include "binary_operator.h"
#include "context.h"
#include "operand.h"
#include "value_ranges.h"

namespace asm6 {

std::string describeValue(std::int32_t value) {
    if (value < 0) return std::to_string(value);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%X", static_cast<unsigned>(value));
    return buffer;
}

namespace {

std::string named(const Instruction& ins) { return std::string(ins.mnemonic); }

[[gnu::always_inline]] inline void emitOperand(Context& ctx, std::uint8_t opcode,
                                               std::int32_t value, int size) {
    ctx.emitInstruction(opcode, value, size);
}

// Where the operand's value came from, for a value the first pass fills in at its end. Kept
// as values, never in memory: the common path only carries them along.
struct Pending {
    std::string_view text;
    bool forwardBefore;
};

// The messages, out of the way of the common path: out of line, so that the compiler's budget
// for encodeInstruction goes to its common path.
[[gnu::noinline, gnu::cold]] void addressOutOfRange(Context& ctx, std::int32_t value,
                                                    std::int32_t limit, std::string_view what) {
    ctx.valueErrorWith([&] {
        return std::string(what) + " " + describeValue(value) + " out of range 0.." +
               describeValue(limit);
    });
}

[[gnu::noinline, gnu::cold]] void zeroPageDoesNotFit(Context& ctx, const Instruction& ins,
                                                     std::int32_t value, Mode zp, Mode abs) {
    ctx.valueErrorWith([&] {
        return "address " + describeValue(value) + " does not fit " + std::string(modeName(zp)) +
               " (" + named(ins) + " has no " + std::string(modeName(abs)) + " mode)";
    });
}

[[gnu::noinline, gnu::cold]] void noMemoryMode(Context& ctx, const Instruction& ins, Mode abs) {
    if (ins.has(Mode::Implied) || ins.has(Mode::Accumulator)) {
        ctx.definiteError(named(ins) + " takes no operand");
    } else {
        ctx.definiteError(named(ins) + " has no " + std::string(modeName(abs)) + " mode");
    }
}

[[gnu::noinline, gnu::cold]] void immediateDoesNotFit(Context& ctx, std::int32_t value) {
    ctx.warning("immediate value " + describeValue(value) +
                " does not fit a byte; assembled without '#' as a memory operand");
}

[[gnu::noinline, gnu::cold]] void noImmediateMode(Context& ctx, const Instruction& ins) {
    ctx.warning(named(ins) + " has no immediate mode; assembled without '#' as a " +
                "memory operand");
}

[[gnu::noinline, gnu::cold]] void hashBeforeIndex(Context& ctx) {
    ctx.warning("'#' before an indexed operand; assembled without it");
}

[[gnu::noinline, gnu::cold]] void needsOperand(Context& ctx, const Instruction& ins) {
    ctx.definiteError(named(ins) + " needs an operand");
}

[[gnu::noinline, gnu::cold]] void branchOutOfRange(Context& ctx, std::int32_t target,
                                                   std::int64_t offset) {
    ctx.valueErrorWith([&] {
        return "branch target " + describeValue(target) + " out of range: offset " +
               std::to_string(offset) + " (must be -128..127)";
    });
}

[[gnu::noinline, gnu::cold]] void noIndirectMode(Context& ctx, const Instruction& ins, Mode mode) {
    ctx.definiteError(named(ins) + " has no " + std::string(modeName(mode)) + " mode");
}

// Whether value lies in 0..limit (limit >= 0): one unsigned comparison.
[[gnu::always_inline]] inline bool inRange(std::int32_t value, std::int32_t limit) {
    return static_cast<std::uint32_t>(value) <= static_cast<std::uint32_t>(limit);
}

// An unknown value: a fixup of the operand's bytes (after the opcode) in the first pass, or
// reported as undefined. Its arguments are values, so that the caller's operand and value need
// not be kept in memory for it.
[[gnu::noinline]] void pendingOrUnknown(Context& ctx, Fixup::Kind kind, Value v,
                                        std::string_view text, bool forwardBefore) {
    if (!ctx.tryFixup(kind, v, text, ctx.output.size() + 1, forwardBefore)) ctx.requireKnown(v);
}
[[gnu::always_inline]] inline void pendingOrUnknown(Context& ctx, Fixup::Kind kind, Value v,
                                                    const Pending& pending) {
    pendingOrUnknown(ctx, kind, v, pending.text, pending.forwardBefore);
}

// Checks a known value against 0..limit; an unknown one is pending or unknown.
[[gnu::always_inline]] inline void checkAddress(Context& ctx, const Value& v, std::int32_t limit,
                                                std::string_view what, const Pending& pending) {
    if (!v.known) {
        pendingOrUnknown(ctx, limit == 0xFF ? Fixup::Kind::ZeroPage : Fixup::Kind::Absolute, v,
                         pending);
    } else if (!inRange(v.number, limit)) {
        addressOutOfRange(ctx, v.number, limit, what);
    }
}

[[gnu::always_inline]] inline void encodeMemory(Context& ctx, const Instruction& ins,
                                                const Value& v, Mode zp, Mode abs,
                                                const Pending& pending) {
    bool hasZp = ins.has(zp), hasAbs = ins.has(abs);
    if (!hasZp && !hasAbs) {
        noMemoryMode(ctx, ins, abs);
        return;
    }
    bool fitsZeroPage = v.known && inRange(v.number, 0xFF);
    bool useZp = hasZp;
    if (hasZp && hasAbs) useZp = ctx.stillZeroPage(fitsZeroPage);
    if (useZp) {
        if (!v.known) {
            pendingOrUnknown(ctx, Fixup::Kind::ZeroPage, v, pending);
        } else if (!fitsZeroPage) {
            zeroPageDoesNotFit(ctx, ins, v.number, zp, abs);
        }
        emitOperand(ctx, ins.opcode(zp), v.number, 2);
    } else {
        checkAddress(ctx, v, 0xFFFF, "address", pending);
        emitOperand(ctx, ins.opcode(abs), v.number, 3);
    }
}

// How an operand was written, in one register: its syntax, whether with '#', and the state
// beginFixupCandidate gave before its value was read.
constexpr unsigned HASH_BIT = 16, FORWARD_BEFORE_BIT = 32;
constexpr unsigned shapeOf(OperandSyntax syntax, bool hash, bool forwardBefore) {
    return static_cast<unsigned>(syntax) | (hash ? HASH_BIT : 0) |
           (forwardBefore ? FORWARD_BEFORE_BIT : 0);
}

// The rest of an instruction whose operand is read (the value's text from text, length
// bytes): all of it for an operand the common path does not finish itself (an unknown value,
// a message, a rarer syntax). Out of line, with six arguments of a register each, so that the
// common path jumps to it without saving its own registers.
[[gnu::noinline]] void encodeOperand(Context& ctx, const Instruction& ins, unsigned shape,
                                     const Value v, const char* text, std::size_t length) {
    OperandSyntax syntax = static_cast<OperandSyntax>(shape & (HASH_BIT - 1));
    const bool hash = (shape & HASH_BIT) != 0;
    const Pending pending{std::string_view(text, length), (shape & FORWARD_BEFORE_BIT) != 0};
    if (syntax == OperandSyntax::Immediate) {
        if (ins.has(Mode::Immediate)) {
            // Once taken as memory (the value did not fit), always: so the passes settle.
            if (ctx.stillImmediate(!(v.known && !fitsByte(v.number)))) {
                if (!ctx.tryFixup(Fixup::Kind::Immediate, v, pending.text, ctx.output.size() + 1,
                                  pending.forwardBefore)) {
                    ctx.requireKnown(v);
                }
                emitOperand(ctx, ins.opcode(Mode::Immediate), v.number, 2);
                return;
            }
            immediateDoesNotFit(ctx, v.number);
        } else {
            noImmediateMode(ctx, ins);
        }
        syntax = OperandSyntax::Direct;
    } else if (hash) {
        hashBeforeIndex(ctx);
    }
    // The commonest syntax, an address or a branch target, ahead of the switch's jump.
    if (syntax == OperandSyntax::Direct) {
        if (ins.has(Mode::Relative)) {
            std::int64_t offset = 0;
            if (!v.known && ctx.tryFixup(Fixup::Kind::Relative, v, pending.text,
                                         ctx.output.size() + 1, pending.forwardBefore)) {
            } else if (ctx.requireKnown(v)) {
                offset = static_cast<std::int64_t>(v.number) - (ctx.address + 2);
                if (!fitsBranchOffset(offset)) branchOutOfRange(ctx, v.number, offset);
            }
            emitOperand(ctx, ins.opcode(Mode::Relative), static_cast<std::int32_t>(offset), 2);
            return;
        }
        encodeMemory(ctx, ins, v, Mode::ZeroPage, Mode::Absolute, pending);
        return;
    }
    switch (syntax) {
        case OperandSyntax::None:
            if (ins.has(Mode::Implied)) {
                ctx.emitByte(ins.opcode(Mode::Implied));
            } else if (ins.has(Mode::Accumulator)) {
                ctx.emitByte(ins.opcode(Mode::Accumulator));
            } else {
                needsOperand(ctx, ins);
            }
            return;
        case OperandSyntax::Accumulator:
            ctx.emitByte(ins.opcode(Mode::Accumulator));
            return;
        case OperandSyntax::Immediate:
        case OperandSyntax::Direct:
            return;  // taken above
        case OperandSyntax::DirectX:
            encodeMemory(ctx, ins, v, Mode::ZeroPageX, Mode::AbsoluteX, pending);
            return;
        case OperandSyntax::DirectY:
            encodeMemory(ctx, ins, v, Mode::ZeroPageY, Mode::AbsoluteY, pending);
            return;
        case OperandSyntax::Indirect:
            checkAddress(ctx, v, 0xFFFF, "address", pending);
            emitOperand(ctx, ins.opcode(Mode::Indirect), v.number, 3);
            return;
        case OperandSyntax::IndirectX:
        case OperandSyntax::IndirectY: {
            Mode mode = syntax == OperandSyntax::IndirectX ? Mode::IndirectX : Mode::IndirectY;
            if (!ins.has(mode)) {
                noIndirectMode(ctx, ins, mode);
                return;
            }
            checkAddress(ctx, v, 0xFF, "zero page address", pending);
            emitOperand(ctx, ins.opcode(mode), v.number, 2);
            return;
        }
    }
}

// An operand in a shape the common path does not read, parsed in full; nothing after an error
// (reported).
[[gnu::noinline]] void encodeOtherOperand(Context& ctx, const Instruction& ins, Scanner& s) {
    // "bne -", "jmp ++": a run of '+' or '-' alone, a nameless label, read here as the parser
    // reads it. A name after the run ("+loop"), a number ("-1"), a ',' or a ')' is left to it.
    const std::string_view text = s.text();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + s.position();
    while (p < end && isBlank(*p)) ++p;
    if (p < end && (*p == '+' || *p == '-')) {
        const char* q = p + 1;
        while (q < end && *q == *p) ++q;
        const std::string_view spelling(p, static_cast<std::size_t>(q - p));
        while (q < end && isBlank(*q)) ++q;
        if (q >= end || *q == ';') {
            const bool forwardBefore = ctx.beginFixupCandidate();
            const Value v = ctx.nameless(spelling);
            ctx.parser.noteValueOfName(SymbolName(spelling, begin), v);
            s.setPosition(static_cast<std::size_t>(q - begin));
            // A branch to it, the commonest use, as encodeOperand would encode it; a target out
            // of reach is left to it, for the message.
            if (ins.has(Mode::Relative)) {
                std::int64_t offset = 0;
                if (v.known) {
                    offset = static_cast<std::int64_t>(v.number) - (ctx.address + 2);
                    if (!fitsBranchOffset(offset)) {
                        return encodeOperand(ctx, ins,
                                             shapeOf(OperandSyntax::Direct, false, forwardBefore),
                                             v, p, static_cast<std::size_t>(q - p));
                    }
                } else if (!ctx.tryFixup(Fixup::Kind::Relative, v, spelling, ctx.output.size() + 1,
                                         forwardBefore)) {
                    ctx.requireKnown(v);
                }
                emitOperand(ctx, ins.opcode(Mode::Relative), static_cast<std::int32_t>(offset), 2);
                return;
            }
            return encodeOperand(ctx, ins, shapeOf(OperandSyntax::Direct, false, forwardBefore), v,
                                 p, static_cast<std::size_t>(q - p));
        }
    }
    const bool forwardBefore = ctx.beginFixupCandidate();
    Operand op;
    const char* message = "";
    switch (parseOperand(s, ctx.parser, ins, op, message)) {
        case OperandStatus::Ok:
            break;
        case OperandStatus::Malformed:
            ctx.definiteError(message);
            return;
        case OperandStatus::ExpressionFailed:
            ctx.expressionFailed();
            return;
    }
    encodeOperand(ctx, ins, shapeOf(op.syntax, op.hash, forwardBefore), op.value,
                  s.text().data() + op.exprStart, op.exprEnd - op.exprStart);
}

// The common path's reading: a pointer into the line, never read at or past end.
[[gnu::always_inline]] inline const char* skipBlanks(const char* p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
    return p;
}
[[gnu::always_inline]] inline bool endsOperand(const char* p, const char* end) {
    return p >= end || *p == ';';
}
[[gnu::always_inline]] inline bool isAt(const char* p, const char* end, char c) {
    return p < end && *p == c;
}

// A number as Scanner::commonNumber reads it, on a text ending at end, from p (before end):
// the position after it, or nullptr. On pointers, for the common paths' cursor.
[[gnu::always_inline]] inline const char* commonNumberAt(const char* p, const char* end,
                                                         std::int32_t& value) {
    std::uint32_t acc = 0;
    std::size_t digits = 0;
    if (*p == '$') {
        ++p;
        for (; p < end && digits <= 8; ++p, ++digits) {
            std::uint8_t v = HEX_DIGIT_VALUES[static_cast<unsigned char>(*p)];
            if (v == 0xFF) break;
            acc = acc << 4 | v;
        }
        if (digits == 0 || digits > 8) return nullptr;
    } else {
        for (; p < end && digits <= 9 && isDigit(*p); ++p, ++digits) {
            acc = acc * 10 + static_cast<std::uint32_t>(*p - '0');
        }
        if (digits == 0 || digits > 9) return nullptr;
    }
    if (p < end && isNameChar(*p)) return nullptr;
    value = static_cast<std::int32_t>(acc);
    return p;
}

// The bytes at p and p + 1, the first in the low byte.
[[gnu::always_inline]] inline unsigned bytePair(const char* p) {
    return static_cast<unsigned char>(p[0]) |
           static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8;
}

// A letter read at a position, and the position after what was read.
struct LetterAt {
    char letter;  // 0 when none
    const char* next;
};

// The letter X or Y (either case) as a whole name: 'X', 'Y' or 0 (next is then p).
[[gnu::always_inline]] inline LetterAt indexLetter(const char* p, const char* end) {
    if (p >= end) return {0, p};
    char c = static_cast<char>(*p & ~0x20);
    if ((c != 'X' && c != 'Y') || (p + 1 < end && isNameChar(p[1]))) return {0, p};
    return {c, p + 1};
}

// Reads ",X" or ",Y" and the blanks after it: the letter, or 0.
[[gnu::always_inline]] inline LetterAt indexSuffixAt(const char* p, const char* end) {
    if (!isAt(p, end, ',')) return {0, p};
    LetterAt index = indexLetter(skipBlanks(p + 1, end), end);
    index.next = skipBlanks(index.next, end);
    return index;
}

// What the memory modes zp and abs give a known value, as encodeMemory chooses, or nothing
// (size 0) where it would report or the choice between them would grow its table.
struct MemoryChoice {
    std::uint8_t opcode;
    int size;           // 0 when none
    std::uint8_t site;  // a choice between zero page and absolute, to record: 2 for a new site
};
[[gnu::always_inline]] inline MemoryChoice chooseMemory(const Context& ctx, const Instruction& ins,
                                                        std::int32_t value, Mode zp, Mode abs) {
    const bool hasZp = ins.has(zp), hasAbs = ins.has(abs);
    const bool fits = inRange(value, 0xFF);
    if (hasZp && hasAbs) {
        const SiteChoices& sites = ctx.zeroPageSites;
        if (sites.isNew(ctx.instructionSite)) {  // the first pass's: a choice of fits alone
            if (!sites.roomForNew()) return {0, 0, 0};
            if (fits) return {ins.opcode(zp), 2, 2};
            if (!inRange(value, 0xFFFF)) return {0, 0, 0};
            return {ins.opcode(abs), 3, 2};
        }
        if (sites.wouldKeepSmall(ctx.instructionSite, fits)) return {ins.opcode(zp), 2, 1};
        if (!inRange(value, 0xFFFF)) return {0, 0, 0};
        return {ins.opcode(abs), 3, 1};
    }
    if (hasZp) return fits ? MemoryChoice{ins.opcode(zp), 2, 0} : MemoryChoice{0, 0, 0};
    if (!hasAbs || !inRange(value, 0xFFFF)) return {0, 0, 0};
    return {ins.opcode(abs), 3, 0};
}

// What symbolValue gives outside expansions whose scopes have symbols, with a lookup of its
// own for a name of the global scope (most are), whose scope is then known.
[[gnu::always_inline]] inline Value valueOutsideExpansions(Context& ctx, const SymbolName& name) {
    Symbol* s = (name.head & 0xFF) == '@' ? ctx.symbols.find(ctx.localScope, name)
                                          : ctx.symbols.find(0, name);
    if (s != nullptr && s->definedPass == ctx.pass && s->known) [[likely]]
        return Value{s->value, true};
    if (s != nullptr && !SymbolTable::visible(*s, ctx.pass)) s = nullptr;
    ctx.usedForward = true;
    return s == nullptr ? Value{0, false} : Value{s->value, s->known};
}

// The value of a common operand: the name's (length 0 for a number), noted for the parser's
// messages, then '<' or '>' and the offset of "+ number" or "- number". outside: no expansion
// whose scope has symbols is open.
template <bool outside = false>
[[gnu::always_inline]] inline Value commonValue(Context& ctx, const char* name, std::size_t length,
                                                const char* begin, std::int32_t number,
                                                char byteOperator, std::uint32_t offset) {
    Value v{number, true};
    if (length != 0) {
        const SymbolName symbol(std::string_view(name, length), begin);
        v = outside ? valueOutsideExpansions(ctx, symbol) : ctx.symbolValue(symbol);
        ctx.parser.noteValueOfName(symbol, v);
    } else {
        ctx.parser.noteNumber();
    }
    if (byteOperator != 0) {  // '<' or '>': one test for both where there is neither
        v.number = byteOperator == '<' ? v.number & 0xFF : (v.number >> 8) & 0xFF;
    }
    v.number = wrap(bits(v.number) + offset);
    return v;
}

// An instruction of size 2 or 3 where the room has three bytes (instructionFitsInRoom(3)):
// the high byte is stored either way, past the output for size 2, where the room is free.
[[gnu::always_inline]] inline void emitInRoomOfThree(Context& ctx, std::uint8_t opcode,
                                                     std::int32_t value, int size) {
    std::uint8_t* at = ctx.output.extendInRoom(static_cast<std::size_t>(size));
    at[0] = opcode;
    at[1] = static_cast<std::uint8_t>(value & 0xFF);
    at[2] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    ctx.address += size;
}

// A known value in a common shape, as encodeOperand would encode it: emitted at once after '#'
// and for a branch (true), else the memory mode to emit, in choice; a size of 0 there leaves the
// value to encodeOperand.
[[gnu::always_inline]] inline bool encodeKnown(Context& ctx, const Instruction& ins,
                                               OperandSyntax syntax, std::int32_t value,
                                               MemoryChoice& choice) {
    switch (syntax) {
        case OperandSyntax::Immediate:
            if (ins.has(Mode::Immediate) && fitsByte(value) &&
                ctx.immediateSites.roomFor(ctx.immediateSite) &&
                ctx.immediateSites.wouldKeepSmall(ctx.immediateSite, true) &&
                ctx.instructionFitsInRoom(2)) {
                ctx.immediateSites.record(ctx.immediateSite++, true);
                ctx.emitInstructionInRoom(ins.opcode(Mode::Immediate), value, 2);
                return true;
            }
            break;
        case OperandSyntax::Direct:
            if (ins.has(Mode::Relative)) {
                const std::int64_t branch = static_cast<std::int64_t>(value) - (ctx.address + 2);
                if (fitsBranchOffset(branch) && ctx.instructionFitsInRoom(2)) {
                    ctx.emitInstructionInRoom(ins.opcode(Mode::Relative),
                                              static_cast<std::int32_t>(branch), 2);
                    return true;
                }
                break;
            }
            choice = chooseMemory(ctx, ins, value, Mode::ZeroPage, Mode::Absolute);
            break;
        case OperandSyntax::DirectX:
            choice = chooseMemory(ctx, ins, value, Mode::ZeroPageX, Mode::AbsoluteX);
            break;
        case OperandSyntax::DirectY:
            choice = chooseMemory(ctx, ins, value, Mode::ZeroPageY, Mode::AbsoluteY);
            break;
        case OperandSyntax::Indirect:
            if (inRange(value, 0xFFFF)) choice = {ins.opcode(Mode::Indirect), 3, 0};
            break;
        case OperandSyntax::IndirectX:  // which the instruction has, as its reader checked
            if (inRange(value, 0xFF)) choice = {ins.opcode(Mode::IndirectX), 2, 0};
            break;
        case OperandSyntax::IndirectY:
            if (inRange(value, 0xFF)) choice = {ins.opcode(Mode::IndirectY), 2, 0};
            break;
        case OperandSyntax::None:
        case OperandSyntax::Accumulator:
            break;  // taken before
    }
    return false;
}

// The modes of an address, its ",X" and its ",Y" form lie in that order.
static_assert(static_cast<int>(OperandSyntax::DirectX) ==
                  static_cast<int>(OperandSyntax::Direct) + 1 &&
              static_cast<int>(OperandSyntax::DirectY) ==
                  static_cast<int>(OperandSyntax::Direct) + 2);
static_assert(static_cast<int>(Mode::ZeroPageX) == static_cast<int>(Mode::ZeroPage) + 1 &&
              static_cast<int>(Mode::ZeroPageY) == static_cast<int>(Mode::ZeroPage) + 2 &&
              static_cast<int>(Mode::AbsoluteX) == static_cast<int>(Mode::Absolute) + 1 &&
              static_cast<int>(Mode::AbsoluteY) == static_cast<int>(Mode::Absolute) + 2);

// An instruction's opcode, size and the kind of its fixup, in one register.
constexpr unsigned packInstruction(std::uint8_t opcode, int size, Fixup::Kind kind) {
    return opcode | static_cast<unsigned>(size) << 8 | static_cast<unsigned>(kind) << 16;
}

// An instruction whose value the end of the first pass fills in: the bytes, then the fixup
// kept for them (in the first pass, outside an ENUM, with room in the output, as the caller
// saw; it is told where the operand's bytes are). Out of line, with arguments of a register
// each, so that the common path jumps to it; the bytes first, so that it jumps on to keepFixup.
[[gnu::noinline]] void emitWithFixup(Context& ctx, unsigned packed, std::int32_t value,
                                     const char* text, std::size_t length, bool forwardBefore) {
    ctx.beginFixupCandidate();  // no nameless label was read: a fixup needs none listed
    const std::size_t operandAt = ctx.output.size() + 1;
    ctx.emitInstructionInRoom(static_cast<std::uint8_t>(packed & 0xFF), value,
                              static_cast<int>((packed >> 8) & 0xFF));
    ctx.keepFixup(static_cast<Fixup::Kind>(packed >> 16), std::string_view(text, length), operandAt,
                  forwardBefore);
}

// The shapes most operands are written in, read and, with a known value, encoded in one go:
// one name or number, perhaps with '<' or '>' before it and "+ number" or "- number" after
// it, after '#' or with ",X" / ",Y" or the parentheses of an indirect mode around it (where
// the instruction has that mode), and nothing (implied) or "A" alone. Anything else goes to
// parseOperand with nothing looked up and the cursor where it was.
//
// The encoding here covers a known value that fits, with no message, no growing of a table
// and room in the output; anything else goes to encodeOperand with what was read. The cursor
// is a pointer in a register; the helpers take and hand it back by value.
[[gnu::noinline]] void encodeCommonOperand(Context& ctx, const Instruction& ins, Scanner& s) {
    const std::string_view text = s.text();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = skipBlanks(begin + s.position(), end);
    if (endsOperand(p, end)) {  // no operand
        s.setPosition(static_cast<std::size_t>(p - begin));
        return encodeOperand(ctx, ins, shapeOf(OperandSyntax::None, false, false), Value{}, p, 0);
    }
    const bool hash = *p == '#', paren = *p == '(';
    const char* const exprStart = p + (hash || paren);

    // The value, as ExpressionParser::parse reads it, up to the blanks after it. Blanks may
    // follow only a '#' or '(': p stands on the value otherwise.
    if (hash || paren) p = skipBlanks(p + 1, end);
    char byteOperator = 0;
    if (isAt(p, end, '<') || isAt(p, end, '>')) {
        byteOperator = *p;
        p = skipBlanks(p + 1, end);
    }
    const char* name = nullptr;  // or the number's value
    std::size_t length = 0;
    std::int32_t number = 0;
    if (p < end && isNameStart(*p)) {
        name = p++;
        while (p < end && isNameChar(*p)) ++p;
        length = static_cast<std::size_t>(p - name);
        if (isAt(p, end, ':')) return encodeOtherOperand(ctx, ins, s);  // "jmp skip:"
        if (length == 1 && (*name & ~0x20) == 'A' && byteOperator == 0 && !hash && !paren &&
            ins.has(Mode::Accumulator)) {
            // "ASL A" is the accumulator; "ASL A+1" the symbol A, which parseOperand reads.
            p = skipBlanks(p, end);
            if (!endsOperand(p, end)) return encodeOtherOperand(ctx, ins, s);
            s.setPosition(static_cast<std::size_t>(p - begin));
            return encodeOperand(ctx, ins, shapeOf(OperandSyntax::Accumulator, false, false),
                                 Value{}, p, 0);
        }
    } else if (p >= end || (p = commonNumberAt(p, end, number)) == nullptr) {
        return encodeOtherOperand(ctx, ins, s);
    }
    p = skipBlanks(p, end);
    std::uint32_t offset = 0;  // what "+ number" or "- number" adds
    if (isAt(p, end, '+') || isAt(p, end, '-')) {
        const bool minus = *p == '-';
        std::int32_t n = 0;
        p = skipBlanks(p + 1, end);
        if (p >= end || (p = commonNumberAt(p, end, n)) == nullptr) {
            return encodeOtherOperand(ctx, ins, s);
        }
        offset = minus ? 0u - bits(n) : bits(n);
        p = skipBlanks(p, end);
    }
    if (p < end && hasClass(*p, CHAR_BINARY)) return encodeOtherOperand(ctx, ins, s);
    const std::size_t exprLength = static_cast<std::size_t>(p - exprStart);

    // The syntax around it.
    OperandSyntax syntax = OperandSyntax::None;
    if (hash) {
        if (endsOperand(p, end)) syntax = OperandSyntax::Immediate;
    } else if (!paren) {
        if (endsOperand(p, end)) {
            syntax = OperandSyntax::Direct;
        } else {
            const LetterAt index = indexSuffixAt(p, end);
            p = index.next;
            if (index.letter != 0 && endsOperand(p, end)) {
                syntax = index.letter == 'X' ? OperandSyntax::DirectX : OperandSyntax::DirectY;
            }
        }
    } else if (isAt(p, end, ',')) {  // (value,X)
        const LetterAt index = indexLetter(skipBlanks(p + 1, end), end);
        if (index.letter == 'X') {
            p = skipBlanks(index.next, end);
            if (isAt(p, end, ')')) {
                p = skipBlanks(p + 1, end);
                if (endsOperand(p, end) && ins.has(Mode::IndirectX)) {
                    syntax = OperandSyntax::IndirectX;
                }
            }
        }
    } else if (isAt(p, end, ')')) {  // (value) or (value),Y
        p = skipBlanks(p + 1, end);
        if (endsOperand(p, end)) {
            if (ins.has(Mode::Indirect)) syntax = OperandSyntax::Indirect;
        } else {
            const LetterAt index = indexSuffixAt(p, end);
            p = index.next;
            if (index.letter == 'Y' && endsOperand(p, end) && ins.has(Mode::IndirectY)) {
                syntax = OperandSyntax::IndirectY;
            }
        }
    }
    if (syntax == OperandSyntax::None) return encodeOtherOperand(ctx, ins, s);

    const bool forwardBefore = ctx.usedForward;
    const Value v = commonValue(ctx, name, length, begin, number, byteOperator, offset);
    s.setPosition(static_cast<std::size_t>(p - begin));

    // A known value, as encodeOperand would encode it.
    MemoryChoice choice{0, 0, 0};
    if (v.known && encodeKnown(ctx, ins, syntax, v.number, choice)) return;
    if (choice.size == 0 || !ctx.instructionFitsInRoom(choice.size)) {
        ctx.beginFixupCandidate();  // no nameless label was read: a fixup needs none listed
        return encodeOperand(ctx, ins, shapeOf(syntax, hash, forwardBefore), v, exprStart,
                             exprLength);
    }
    if (choice.site) ctx.zeroPageSites.record(ctx.instructionSite++, inRange(v.number, 0xFF));
    ctx.emitInstructionInRoom(choice.opcode, v.number, choice.size);
}

// The other operands of encodeInstruction, p on the operand in the text from begin to end: a
// name or a number, perhaps with '<' or '>' before it and "+ number" or "- number" after it;
// apart, so that the '#' path of encodeInstruction has few values to keep. One copy for each
// way the operand starts, so that each has fewer values to keep.
enum class Prefix { None, Hash, Paren };
template <Prefix prefix>
[[gnu::noinline]] void encodeName(Context& ctx, const Instruction& ins, Scanner& s, const char* p,
                                  const char* const begin, const char* const end) {
    constexpr bool hash = prefix == Prefix::Hash, paren = prefix == Prefix::Paren;
    if (p >= end) __builtin_unreachable();  // encodeInstruction found an operand at p
    const char* const exprStart = p + (hash || paren);
    if (hash || paren) p = skipBlanks(p + 1, end);
    char byteOperator = 0;
    if (isAt(p, end, '<') || isAt(p, end, '>')) {
        byteOperator = *p;
        p = skipBlanks(p + 1, end);
    }
    const char* const start = p;
    std::int32_t number = 0;
    std::size_t length = 0;  // of the name; 0 for a number
    if (p < end && isNameStart(*p)) {
        ++p;
        while (p < end && isNameChar(*p)) ++p;
        length = static_cast<std::size_t>(p - start);
        if (!hash && !paren && length == 1 && (*start & ~0x20) == 'A' &&
            ins.has(Mode::Accumulator)) {
            // "ASL A" is the accumulator; "ASL A+1" the symbol A, which parseOperand reads.
            p = skipBlanks(p, end);
            if (!endsOperand(p, end)) return encodeCommonOperand(ctx, ins, s);
            s.setPosition(static_cast<std::size_t>(p - begin));
            if (!ctx.instructionFitsInRoom(1)) {
                return encodeOperand(ctx, ins, shapeOf(OperandSyntax::Accumulator, false, false),
                                     Value{}, p, 0);
            }
            *ctx.output.extendInRoom(1) = ins.opcode(Mode::Accumulator);
            ++ctx.address;
            return;
        }
    } else if (p >= end || (p = commonNumberAt(p, end, number)) == nullptr) {
        // A nameless label, say: encodeCommonOperand would read this far and fail too.
        return encodeOtherOperand(ctx, ins, s);
    }
    p = skipBlanks(p, end);
    std::uint32_t offset = 0;  // what "+ number" or "- number" adds
    if (isAt(p, end, '+') || isAt(p, end, '-')) {
        const bool minus = *p == '-';
        std::int32_t n = 0;
        p = skipBlanks(p + 1, end);
        if (p >= end || (p = commonNumberAt(p, end, n)) == nullptr) {
            return encodeOtherOperand(ctx, ins, s);  // as encodeCommonOperand would
        }
        offset = minus ? 0u - bits(n) : bits(n);
        p = skipBlanks(p, end);
    }
    const std::size_t exprLength = static_cast<std::size_t>(p - exprStart);
    OperandSyntax syntax = OperandSyntax::Direct;
    if constexpr (hash) {
        if (!endsOperand(p, end)) return encodeCommonOperand(ctx, ins, s);
        syntax = OperandSyntax::Immediate;
    } else if constexpr (!paren) {
        // ",X" or ",Y" ending the line, as indexSuffixAt reads it: the two bytes at once, the
        // letter's case bit cleared, 0 for ",X" and 0x100 for ",Y".
        const unsigned pair = end - p == 2 ? (bytePair(p) & 0xDFFF) - 0x582C : 1;
        if (pair == 0 || pair == 0x100) {
            syntax = pair == 0 ? OperandSyntax::DirectX : OperandSyntax::DirectY;
            p = end;
        } else if (!endsOperand(p, end)) {
            const LetterAt index = indexSuffixAt(p, end);
            p = index.next;
            if (index.letter == 0 || !endsOperand(p, end)) return encodeCommonOperand(ctx, ins, s);
            syntax = index.letter == 'X' ? OperandSyntax::DirectX : OperandSyntax::DirectY;
        }
    } else if (isAt(p, end, ',')) {                                  // (name,X)
        if (end - p == 3 && (p[1] & ~0x20) == 'X' && p[2] == ')') {  // ending the line
            p = end;
        } else {
            const LetterAt index = indexLetter(skipBlanks(p + 1, end), end);
            p = skipBlanks(index.next, end);
            if (index.letter != 'X' || !isAt(p, end, ')')) return encodeCommonOperand(ctx, ins, s);
            p = skipBlanks(p + 1, end);
        }
        if (!endsOperand(p, end) || !ins.has(Mode::IndirectX)) {
            return encodeCommonOperand(ctx, ins, s);
        }
        syntax = OperandSyntax::IndirectX;
    } else if (isAt(p, end, ')')) {  // (name),Y
        // "),Y" ending the line, the commonest spelling, at once.
        const LetterAt index = end - p == 3 && p[1] == ',' && (p[2] & ~0x20) == 'Y'
                                   ? LetterAt{'Y', end}
                                   : indexSuffixAt(skipBlanks(p + 1, end), end);
        p = index.next;
        if (index.letter != 'Y' || !endsOperand(p, end) || !ins.has(Mode::IndirectY)) {
            return encodeCommonOperand(ctx, ins, s);
        }
        syntax = OperandSyntax::IndirectY;
    } else {
        return encodeCommonOperand(ctx, ins, s);
    }
    // Inside a macro or REPT whose scope has symbols the lookup walks the frames: a call.
    if (length != 0 && ctx.expansionFrames != ctx.emptyScopeFrames) {
        return encodeCommonOperand(ctx, ins, s);
    }

    s.setPosition(static_cast<std::size_t>(p - begin));  // first: the cursor is not kept
    const bool forwardBefore = ctx.usedForward;
    const Value v = commonValue<true>(ctx, start, length, begin, number, byteOperator, offset);
    MemoryChoice choice{0, 0, 0};
    if (v.known && encodeKnown(ctx, ins, syntax, v.number, choice)) return;
    if (choice.size == 0 || !ctx.instructionFitsInRoom(3)) {  // see emitInRoomOfThree
        if (!v.known && ctx.pass == 1 && !ctx.inEnum) {
            // The commonest unknown value, an address or branch target that the end of the
            // pass fills in: as encodeOperand keeps it.
            unsigned packed = 0;
            std::int32_t placeholder = v.number;  // a branch's offset is 0 until then
            bool site = false;
            if (syntax == OperandSyntax::Direct && ins.has(Mode::Relative)) {
                packed = packInstruction(ins.opcode(Mode::Relative), 2, Fixup::Kind::Relative);
                placeholder = 0;
            } else if (syntax >= OperandSyntax::Direct && syntax <= OperandSyntax::DirectY) {
                // Absolute, even where zero page is there too (recorded as not fitting it).
                const int index =
                    static_cast<int>(syntax) - static_cast<int>(OperandSyntax::Direct);
                const Mode abs = static_cast<Mode>(static_cast<int>(Mode::Absolute) + index);
                site = ins.has(static_cast<Mode>(static_cast<int>(Mode::ZeroPage) + index));
                if (ins.has(abs))
                    packed = packInstruction(ins.opcode(abs), 3, Fixup::Kind::Absolute);
            } else if (syntax == OperandSyntax::Immediate) {
                if (ins.has(Mode::Immediate) && ctx.immediateSites.roomFor(ctx.immediateSite) &&
                    ctx.immediateSites.wouldKeepSmall(ctx.immediateSite, true) &&
                    ctx.instructionFitsInRoom(2)) {
                    ctx.immediateSites.record(ctx.immediateSite++, true);
                    return emitWithFixup(
                        ctx,
                        packInstruction(ins.opcode(Mode::Immediate), 2, Fixup::Kind::Immediate),
                        v.number, exprStart, exprLength, forwardBefore);
                }
            } else if (syntax >= OperandSyntax::IndirectX) {  // which the instruction has
                const Mode mode =
                    syntax == OperandSyntax::IndirectX ? Mode::IndirectX : Mode::IndirectY;
                packed = packInstruction(ins.opcode(mode), 2, Fixup::Kind::ZeroPage);
            }
            if (packed != 0 && ctx.instructionFitsInRoom(static_cast<int>(packed >> 8 & 0xFF)) &&
                (!site || ctx.zeroPageSites.roomFor(ctx.instructionSite))) {
                if (site) ctx.zeroPageSites.record(ctx.instructionSite++, false);
                return emitWithFixup(ctx, packed, placeholder, exprStart, exprLength,
                                     forwardBefore);
            }
        }
        ctx.beginFixupCandidate();  // no nameless label was read: a fixup needs none listed
        return encodeOperand(ctx, ins, shapeOf(syntax, hash, forwardBefore), v, exprStart,
                             exprLength);
    }
    if (choice.site == 2) {
        ctx.zeroPageSites.recordNew(inRange(v.number, 0xFF));
        ++ctx.instructionSite;
    } else if (choice.site != 0) {
        ctx.zeroPageSites.record(ctx.instructionSite++, inRange(v.number, 0xFF));
    }
    emitInRoomOfThree(ctx, choice.opcode, v.number, choice.size);
}

}  // namespace

// The commonest operands are done here and in encodeName, before encodeCommonOperand, with
// fewer values to keep and so with fewer registers to save: '#' and a number that fits; a
// name alone, with ",X" or
// ",Y", or in "(name),Y" or "(name,X)", outside expansions whose scopes have symbols. A known
// value that fits, with no message, no growing of a table and room in the output, is emitted
// here; any other value goes to encodeOperand. Anything else, with nothing looked up, goes to
// encodeCommonOperand, which reads it again from the start. All three are reached by a jump.
void encodeInstruction(Context& ctx, const Instruction& ins, Scanner& s) {
    const std::string_view text = s.text();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = skipBlanks(begin + s.position(), end);
    // Nothing, or a comment: encodeName may take the operand to be there.
    if (endsOperand(p, end)) return encodeCommonOperand(ctx, ins, s);
    if (*p == '#') {
        std::int32_t number = 0;
        const char* q = p + 1;
        if (q >= end || (q = commonNumberAt(q, end, number)) == nullptr) {
            return encodeName<Prefix::Hash>(ctx, ins, s, p, begin, end);
        }
        q = skipBlanks(q, end);
        // A site the first pass meets for the first time, told apart once.
        const bool newSite = ctx.immediateSites.isNew(ctx.immediateSite);
        if (!endsOperand(q, end) || !ins.has(Mode::Immediate) || !fitsByte(number) ||
            !(newSite ? ctx.immediateSites.roomForNew()
                      : ctx.immediateSites.wouldKeepSmall(ctx.immediateSite, true)) ||
            !ctx.instructionFitsInRoom(2)) {
            return encodeName<Prefix::Hash>(ctx, ins, s, p, begin, end);
        }
        ctx.parser.noteNumber();
        if (newSite) ctx.immediateSites.recordNew(true);  // an old one stays as it is
        ++ctx.immediateSite;
        ctx.emitInstructionInRoom(ins.opcode(Mode::Immediate), number, 2);
        s.setPosition(static_cast<std::size_t>(q - begin));
        return;
    }
    if (*p == '(') return encodeName<Prefix::Paren>(ctx, ins, s, p, begin, end);
    return encodeName<Prefix::None>(ctx, ins, s, p, begin, end);
}

}  // namespace asm6
