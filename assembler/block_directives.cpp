#include <memory>
#include <string>

#include "assembly_limits.h"
#include "context.h"
#include "directive_handlers.h"
#include "directives.h"
#include "opcode_table.h"

namespace asm6 {

namespace {

void pushConditional(Context& ctx, bool active, bool parentActive) {
    if (ctx.conditionals.size() >= MAX_IF_NESTING) {
        ctx.fatalError("IF nested deeper than " + std::to_string(MAX_IF_NESTING));
        return;
    }
    ctx.conditionals.push_back({active, active || !parentActive, parentActive, false, ctx.current});
}

bool condition(Context& ctx, Scanner& s) {
    Value v;
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return false;
    return v.number != 0;
}

void definedTest(Context& ctx, Scanner& s, bool wanted) {
    if (ctx.skipping()) {
        consumeAll(s);
        pushConditional(ctx, false, false);
        return;
    }
    std::string_view name = s.name();
    if (name.empty()) {
        ctx.definiteError("missing name to test");
        pushConditional(ctx, false, true);
        return;
    }
    pushConditional(ctx, ctx.isDefinedNow(name) == wanted, true);
}

Conditional* openConditional(Context& ctx, std::string_view directive) {
    if (ctx.conditionals.size() <= ctx.frameIfBase()) {
        ctx.definiteError(std::string(directive) + " without IF");
        return nullptr;
    }
    return &ctx.conditionals.back();
}

}  // namespace

void doIf(Context& ctx, Scanner& s, std::string_view) {
    if (ctx.skipping()) {
        consumeAll(s);
        pushConditional(ctx, false, false);
        return;
    }
    pushConditional(ctx, condition(ctx, s), true);
}

void doIfdef(Context& ctx, Scanner& s, std::string_view) { definedTest(ctx, s, true); }

void doIfndef(Context& ctx, Scanner& s, std::string_view) { definedTest(ctx, s, false); }

void doElseif(Context& ctx, Scanner& s, std::string_view) {
    Conditional* c = openConditional(ctx, "ELSEIF");
    if (c == nullptr) return;
    if (c->elseSeen) {
        ctx.definiteError("ELSEIF after ELSE");
        consumeAll(s);
        return;
    }
    if (!c->parentActive || c->anyTaken) {
        c->active = false;
        consumeAll(s);
        return;
    }
    c->active = condition(ctx, s);
    c->anyTaken = c->active;
}

void doElse(Context& ctx, Scanner&, std::string_view) {
    Conditional* c = openConditional(ctx, "ELSE");
    if (c == nullptr) return;
    if (c->elseSeen) {
        ctx.definiteError("ELSE after ELSE");
        return;
    }
    c->elseSeen = true;
    c->active = c->parentActive && !c->anyTaken;
    c->anyTaken = true;
}

void doEndif(Context& ctx, Scanner&, std::string_view) {
    if (openConditional(ctx, "ENDIF") != nullptr) ctx.conditionals.pop_back();
}

void doMacro(Context& ctx, Scanner& s, std::string_view) {
    std::string_view name = s.name();
    MacroDefinition* macro = &ctx.discardedMacro;
    if (name.empty() || name[0] == '.') {
        ctx.definiteError("missing macro name");
    } else if (findInstruction(name) != nullptr || findDirective(name) != nullptr) {
        ctx.definiteError(quoteSource(name) + " is an instruction or directive, not a macro name");
    } else {
        auto it = ctx.macros.find(name);
        if (it == ctx.macros.end() && ctx.macros.size() >= MAX_MACROS) {
            ctx.fatalError("more than " + std::to_string(MAX_MACROS) + " macro definitions");
            return;
        }
        if (it == ctx.macros.end()) {
            it = ctx.macros.emplace(std::string(name), std::make_unique<MacroDefinition>()).first;
            it->second->name.assign(name);
        }
        if (it->second->definedPass == ctx.pass) {
            ctx.definiteError("macro " + quoteSource(name) + " is already defined at " +
                              ctx.files.displayName(it->second->where.fileId) + ":" +
                              std::to_string(it->second->where.line));
        } else {
            macro = it->second.get();
        }
    }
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
        if (param.empty()) {
            ctx.definiteError("malformed macro parameter " + quoteSource(s.upcoming()));
            break;
        }
        macro->parameters.emplace_back(param);
    }
    consumeAll(s);
    ctx.recording.kind = Recording::Kind::Macro;
    ctx.recording.depth = 0;
    ctx.recording.frame = ctx.depth - 1;
    ctx.recording.where = ctx.current;
    ctx.recording.macro = macro;
}

void doRept(Context& ctx, Scanner& s, std::string_view) {
    std::uint64_t count = 0;
    Value v;
    if (ctx.evaluate(s, v) && ctx.requireKnown(v)) {
        if (v.number < 0) {
            ctx.valueErrorWith(
                [&] { return "REPT count " + std::to_string(v.number) + " is negative"; });
        } else {
            ctx.expectEnd(s);
            // A malformed REPT line repeats nothing, so one mistake does not multiply.
            if (!ctx.lineHadError) count = static_cast<std::uint64_t>(v.number);
        }
    }
    consumeAll(s);
    ctx.recording.kind = Recording::Kind::Repeat;
    ctx.recording.depth = 0;
    ctx.recording.frame = ctx.depth - 1;
    ctx.recording.where = ctx.current;
    ctx.recording.repeatBody.clear();
    ctx.recording.repeatCount = count;
}

void doEndm(Context& ctx, Scanner&, std::string_view) { ctx.definiteError("ENDM without MACRO"); }

void doEndr(Context& ctx, Scanner&, std::string_view) { ctx.definiteError("ENDR without REPT"); }

void doEnum(Context& ctx, Scanner& s, std::string_view) {
    if (ctx.inEnum) {
        ctx.definiteError("ENUM inside ENUM (ENDE missing?)");
        return;
    }
    std::int64_t start = 0;
    knownAddress(ctx, s, start, "ENUM");
    ctx.addressBeforeEnum = ctx.address;
    ctx.address = start;
    ctx.inEnum = true;
    ctx.enumWhere = ctx.current;
}

void doEnde(Context& ctx, Scanner&, std::string_view) {
    if (!ctx.inEnum) {
        ctx.definiteError("ENDE without ENUM");
        return;
    }
    ctx.address = ctx.addressBeforeEnum;
    ctx.inEnum = false;
}

}  // namespace asm6
