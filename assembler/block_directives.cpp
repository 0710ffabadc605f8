/*
 * Carries out the directives that open, switch and close blocks. The handlers read operands
 * through the Scanner and leave the block state in the Context: its conditionals for the IF
 * family, its recording for MACRO and REPT, its address for ENUM. IF and REPT open their block
 * even when the operand is faulty, and so does MACRO unless the error is fatal, so that the
 * closing directive still finds its partner and one mistake does not bring a second error.
 */
#include <string>

#include "context.h"
#include "directive_handlers.h"
#include "directives.h"
#include "opcode_table.h"

namespace asm6 {

namespace {

// "IF 0" and "IF 1", a block switched off or on by hand, are the commonest conditions: one
// digit alone is read here, without the expression parser, which would give the same value and
// leave the cursor at the same place (after the blanks that follow).
[[gnu::always_inline]] inline bool singleDigit(Scanner& s, bool& value) {
    const std::string_view t = s.text();
    std::size_t p = s.position();
    while (p < t.size() && isBlank(t[p])) ++p;
    if (p >= t.size() || !isDigit(t[p])) return false;
    const char digit = t[p++];
    while (p < t.size() && isBlank(t[p])) ++p;
    // "IF 1 ; note" passes, while "IF 10" and "IF 1+1" fail here. The scanner has not been moved
    // yet, so the full evaluation starts from the same place.
    if (p < t.size() && t[p] != ';') return false;
    value = digit != '0';
    s.setPosition(p);
    return true;
}

// Any other condition, out of the way of those.
[[gnu::noinline]] bool evaluatedCondition(Context& ctx, Scanner& s) {
    Value v;
    // A condition that cannot be evaluated or is not known counts as false.
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return false;
    return v.number != 0;
}

bool condition(Context& ctx, Scanner& s) {
    bool value = false;
    if (singleDigit(s, value)) return value;
    return evaluatedCondition(ctx, s);
}

void definedTest(Context& ctx, Scanner& s, bool wanted) {
    std::string_view name = s.name();
    if (name.empty()) {
        ctx.definiteError("missing name to test");
        // Opens a block even without a name, or its ENDIF would be reported too.
        ctx.pushConditional(false, true);
        return;
    }
    // For IFNDEF wanted is false, so a defined name compares as true == false and the block is
    // skipped.
    ctx.pushConditional(ctx.isDefinedNow(name) == wanted, true);
}

}  // namespace

// IF, IFDEF and IFNDEF in skipped lines do not come here: whatever their operand, they open a
// block that is skipped whole (handleSkippedLine).
void doIf(Context& ctx, Scanner& s, std::string_view) {
    ctx.pushConditional(condition(ctx, s), true);
}

void doIfdef(Context& ctx, Scanner& s, std::string_view) { definedTest(ctx, s, true); }

void doIfndef(Context& ctx, Scanner& s, std::string_view) { definedTest(ctx, s, false); }

void doElseif(Context& ctx, Scanner& s, std::string_view) {
    Conditional* c = ctx.openConditional("ELSEIF");
    if (c == nullptr) return;
    if (c->elseSeen) {
        ctx.definiteError("ELSEIF after ELSE");
        consumeAll(s);
        return;
    }
    // When this branch may not be taken its condition is passed over without being evaluated, so
    // an undefined symbol in it raises no error.
    if (!c->mayTakeBranch()) {
        c->passBranch();
        consumeAll(s);
        return;
    }
    c->takeBranchIf(condition(ctx, s));
}

void doElse(Context& ctx, Scanner&, std::string_view) {
    Conditional* c = ctx.openConditional("ELSE");
    if (c == nullptr) return;
    // The block stays as the first ELSE left it.
    if (c->elseSeen) {
        ctx.definiteError("ELSE after ELSE");
        return;
    }
    c->enterElse();
}

void doEndif(Context& ctx, Scanner&, std::string_view) {
    if (ctx.openConditional("ENDIF") != nullptr) ctx.popConditional();
}

void doMacro(Context& ctx, Scanner& s, std::string_view) {
    std::string_view name = s.name();
    // A faulty header still needs somewhere to record its body, or the lines up to ENDM would be
    // assembled as ordinary code. This spare definition takes them and leaves a valid macro of the
    // same name untouched.
    MacroDefinition* macro = &ctx.discardedMacro;
    if (name.empty() || name[0] == '.') {
        ctx.definiteError("missing macro name");
    } else if (findInstruction(name) != nullptr || findDirective(name) != nullptr) {
        ctx.definiteError(quoteSource(name) + " is an instruction or directive, not a macro name");
    } else {
        MacroDefinition* named = ctx.macroToDefine(name);
        if (named == nullptr) return;
        // Definitions outlive a pass, so only one made in this pass is a duplicate. In pass 2 a
        // macro with definedPass 1 is simply defined again.
        if (named->definedPass == ctx.pass) {
            ctx.definiteError("macro " + quoteSource(name) + " is already defined at " +
                              ctx.files.displayName(named->where.fileId) + ":" +
                              std::to_string(named->where.line));
        } else {
            macro = named;
        }
    }
    // Must come before the parameters are read, which are added to the end of the list.
    macro->clear();
    macro->definedPass = ctx.pass;
    macro->where = ctx.current;
    bool first = true;
    while (!s.atEnd()) {
        if (!first && !s.accept(',')) {
            ctx.definiteError("expected ',' between macro parameters");
            break;
        }
        first = false;
        std::string_view param = s.name();
        // A trailing comma ends here too: after "a," there is no name left to read.
        if (param.empty()) {
            ctx.definiteError("malformed macro parameter " + quoteSource(s.upcoming()));
            break;
        }
        macro->parameters.emplace_back(param);
    }
    consumeAll(s);
    ctx.startRecordingMacro(*macro);
}

void doRept(Context& ctx, Scanner& s, std::string_view) {
    // Stays 0 unless the whole line proves good. The body is then recorded all the same, so its
    // lines are not assembled and its ENDR is matched.
    std::uint64_t count = 0;
    Value v;
    if (ctx.evaluate(s, v) && ctx.requireKnown(v)) {
        if (v.number < 0) {
            // Not a definite error, since the count may hang on a symbol whose value still changes
            // in a later pass.
            ctx.valueErrorWith(
                [&] { return "REPT count " + std::to_string(v.number) + " is negative"; });
        } else {
            ctx.expectEnd(s);
            // A malformed REPT line repeats nothing, so one mistake does not multiply.
            if (!ctx.lineHadError) count = static_cast<std::uint64_t>(v.number);
        }
    }
    consumeAll(s);
    ctx.startRecordingRepeat(count);
}

// Reports without looking at any state, so an ENDM that closes a recording must not be sent here.
// The same holds for doEndr.
void doEndm(Context& ctx, Scanner&, std::string_view) { ctx.definiteError("ENDM without MACRO"); }

void doEndr(Context& ctx, Scanner&, std::string_view) { ctx.definiteError("ENDR without REPT"); }

void doEnum(Context& ctx, Scanner& s, std::string_view) {
    // A second beginEnum would overwrite the saved address, and ENDE could no longer return to the
    // one before the outer ENUM.
    if (ctx.inEnum) {
        ctx.definiteError("ENUM inside ENUM (ENDE missing?)");
        return;
    }
    std::int64_t start = 0;
    // The outcome is not tested: the ENUM opens either way, so its ENDE is accepted.
    knownAddress(ctx, s, start, "ENUM");
    ctx.beginEnum(start);
}

void doEnde(Context& ctx, Scanner&, std::string_view) {
    // Without an open ENUM, endEnum would set the address to a stale saved one.
    if (!ctx.inEnum) {
        ctx.definiteError("ENDE without ENUM");
        return;
    }
    ctx.endEnum();
}

}  // namespace asm6
