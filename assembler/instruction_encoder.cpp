#include "instruction_encoder.h"

#include <cstdio>
#include <optional>
#include <string>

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

// An operand in a shape the fast path does not read, parsed in full; nothing after an error
// (reported). Out of line and handed back by value, so that the operand of the fast path is
// never in memory.
[[gnu::noinline]] std::optional<Operand> readOtherOperand(Context& ctx, const Instruction& ins,
                                                          Scanner& s) {
    Operand op;
    const char* message = "";
    switch (parseOperand(s, ctx.parser, ins, op, message)) {
        case OperandStatus::Ok:
            return op;
        case OperandStatus::Malformed:
            ctx.definiteError(message);
            break;
        case OperandStatus::ExpressionFailed:
            ctx.expressionFailed();
            break;
    }
    return std::nullopt;
}

}  // namespace

void encodeInstruction(Context& ctx, const Instruction& ins, Scanner& s) {
    Operand op;
    bool forwardBefore = ctx.beginFixupCandidate();
    if (!readCommonOperand(s, ctx, ins, op)) {
        const std::optional<Operand> other = readOtherOperand(ctx, ins, s);
        if (!other) return;
        op = *other;
    }
    const Value v = op.value;
    const Pending pending{
        std::string_view(s.text().data() + op.exprStart, op.exprEnd - op.exprStart), forwardBefore};
    if (op.syntax == OperandSyntax::Immediate) {
        if (ins.has(Mode::Immediate)) {
            // Once taken as memory (the value did not fit), always: so the passes settle.
            if (ctx.stillImmediate(!(v.known && !fitsByte(v.number)))) {
                if (!ctx.tryFixup(Fixup::Kind::Immediate, v, pending.text, ctx.output.size() + 1,
                                  forwardBefore)) {
                    ctx.requireKnown(v);
                }
                emitOperand(ctx, ins.opcode(Mode::Immediate), v.number, 2);
                return;
            }
            immediateDoesNotFit(ctx, v.number);
        } else {
            noImmediateMode(ctx, ins);
        }
        op.syntax = OperandSyntax::Direct;
    } else if (op.hash) {
        hashBeforeIndex(ctx);
    }
    // The commonest syntax, an address or a branch target, ahead of the switch's jump.
    if (op.syntax == OperandSyntax::Direct) {
        if (ins.has(Mode::Relative)) {
            std::int64_t offset = 0;
            if (!v.known && ctx.tryFixup(Fixup::Kind::Relative, v, pending.text,
                                         ctx.output.size() + 1, forwardBefore)) {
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
    switch (op.syntax) {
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
            Mode mode = op.syntax == OperandSyntax::IndirectX ? Mode::IndirectX : Mode::IndirectY;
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

}  // namespace asm6
