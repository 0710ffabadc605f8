#include "directives.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "assembly_limits.h"
#include "context.h"
#include "instruction_encoder.h"
#include "opcode_table.h"

namespace asm6 {

namespace {

namespace fs = std::filesystem;

// The value of an optional ", fill" operand, or the FILLVALUE when there is none. False when
// the operand is there but unusable (reported).
bool optionalFill(Context& ctx, Scanner& s, std::uint8_t& fill) {
    fill = ctx.fillValue;
    if (!s.accept(',')) return true;
    Value v;
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return false;
    if (v.number < -128 || v.number > 255) {
        ctx.valueError("fill value " + std::to_string(v.number) + " does not fit a byte");
        return false;
    }
    fill = static_cast<std::uint8_t>(v.number & 0xFF);
    return true;
}

// An address operand that must be known now.
bool knownAddress(Context& ctx, Scanner& s, std::int64_t& address, std::string_view directive) {
    Value v;
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return false;
    if (v.number < 0) {
        ctx.valueError(std::string(directive) + " address " + std::to_string(v.number) +
                       " is negative");
        return false;
    }
    address = v.number;
    return true;
}

void padTo(Context& ctx, std::int64_t target, std::uint8_t fill, std::string_view directive) {
    if (target < ctx.address) {
        ctx.valueError(std::string(directive) + " " +
                       describeValue(static_cast<std::int32_t>(target)) +
                       " is behind the current address " +
                       describeValue(static_cast<std::int32_t>(ctx.address)));
        return;
    }
    ctx.emitFill(target - ctx.address, fill);
}

// A file name: quoted (a backslash escapes only a quote or a backslash, so Windows paths can be
// written as they are) or the bare text up to the end of the operand or, with stopAtComma, ','.
bool fileName(Context& ctx, Scanner& s, std::string& name, bool stopAtComma) {
    name.clear();
    s.skipBlanks();
    char quote = s.peek();
    if (quote == '"' || quote == '\'') {
        std::string_view text = s.text();
        std::size_t p = s.position() + 1;
        while (p < text.size() && text[p] != quote) {
            if (text[p] == '\\' && p + 1 < text.size() &&
                (text[p + 1] == quote || text[p + 1] == '\\'))
                ++p;
            name += text[p++];
        }
        if (p >= text.size()) {
            ctx.definiteError("missing closing quote");
            return false;
        }
        s.setPosition(p + 1);
    } else {
        std::string_view rest = s.restOfOperand();
        if (stopAtComma) rest = rest.substr(0, rest.find(','));
        while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
        name.assign(rest);
        s.setPosition(s.position() + rest.size());
    }
    if (name.empty()) {
        ctx.definiteError("missing file name");
        return false;
    }
    return true;
}

void doAssign(Context& ctx, Scanner& s, std::string_view name) {
    Value v;
    if (!ctx.evaluate(s, v)) return;
    ctx.requireKnown(v);
    ctx.assign(name, v);
}

void doEqu(Context& ctx, Scanner& s, std::string_view name) {
    std::string_view text = s.restOfOperand();
    s.setPosition(s.text().size());
    auto it = ctx.equs.find(name);
    if (it != ctx.equs.end() && it->second.definedPass == ctx.pass) {
        ctx.definiteError(quoteSource(name) + " is already defined with EQU");
        return;
    }
    if (ctx.isDefinedNow(name)) {
        ctx.definiteError(quoteSource(name) + " is already defined");
        return;
    }
    if (it == ctx.equs.end()) it = ctx.equs.emplace(std::string(name), EquDefinition{}).first;
    it->second.text.assign(text);
    it->second.definedPass = ctx.pass;
    ++ctx.equsThisPass;
}

void doOrg(Context& ctx, Scanner& s, std::string_view) {
    std::int64_t target;
    if (!knownAddress(ctx, s, target, "ORG")) return;
    std::uint8_t fill;
    if (!optionalFill(ctx, s, fill)) return;
    if (!ctx.orgSeen) {
        ctx.orgSeen = true;
        ctx.address = target;
        return;
    }
    padTo(ctx, target, fill, "ORG");
}

void doBase(Context& ctx, Scanner& s, std::string_view) {
    std::int64_t target;
    if (knownAddress(ctx, s, target, "BASE")) ctx.address = target;
}

void doPad(Context& ctx, Scanner& s, std::string_view) {
    std::int64_t target;
    if (!knownAddress(ctx, s, target, "PAD")) return;
    std::uint8_t fill;
    if (optionalFill(ctx, s, fill)) padTo(ctx, target, fill, "PAD");
}

void doAlign(Context& ctx, Scanner& s, std::string_view) {
    Value v;
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
    if (v.number <= 0) {
        ctx.valueError("ALIGN needs a positive value, not " + std::to_string(v.number));
        return;
    }
    std::uint8_t fill;
    if (!optionalFill(ctx, s, fill)) return;
    std::int64_t n = v.number;
    ctx.emitFill((n - ctx.address % n) % n, fill);
}

void doFillValue(Context& ctx, Scanner& s, std::string_view) {
    Value v;
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
    if (v.number < -128 || v.number > 255) {
        ctx.valueError("fill value " + std::to_string(v.number) + " does not fit a byte");
        return;
    }
    ctx.fillValue = static_cast<std::uint8_t>(v.number & 0xFF);
}

enum class DataKind { Byte, Word, Low, High };

void emitDatum(Context& ctx, DataKind kind, const Value& v) {
    std::int32_t n = v.number;
    if (!ctx.requireKnown(v)) n = 0;
    switch (kind) {
        case DataKind::Byte:
            if (n < -128 || n > 255)
                ctx.valueError("value " + std::to_string(n) + " does not fit a byte");
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            break;
        case DataKind::Word:
            if (n < -32768 || n > 65535) {
                ctx.valueError("value " + std::to_string(n) + " does not fit a word");
            }
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            ctx.emitByte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            break;
        case DataKind::Low:
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            break;
        case DataKind::High:
            ctx.emitByte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            break;
    }
}

// A string item of DB: its characters, each plus the offset of a following "+expr"/"-expr".
// False when the item is no string item after all (a one-character value in an expression).
bool stringItem(Context& ctx, Scanner& s) {
    std::size_t start = s.position();
    if (!s.quoted(ctx.quoteBuffer)) {
        ctx.definiteError("missing closing quote");
        return true;
    }
    s.skipBlanks();
    char next = s.peek();
    Value offset{0, true};
    if (next == '+' || next == '-') {
        if (!ctx.evaluate(s, offset)) return true;
        if (!ctx.requireKnown(offset)) offset.number = 0;
    } else if (!(s.atEnd() || next == ',')) {
        if (ctx.quoteBuffer.size() == 1) {
            s.setPosition(start);
            return false;
        }
        ctx.definiteError("unexpected " + quoteSource(s.upcoming()) + " after a string");
        return true;
    }
    for (char c : ctx.quoteBuffer) {
        std::int64_t n = static_cast<unsigned char>(c) + static_cast<std::int64_t>(offset.number);
        if (n < -128 || n > 255) {
            ctx.valueError("value " + std::to_string(n) + " does not fit a byte");
            return true;
        }
        ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
    }
    return true;
}

void dataList(Context& ctx, Scanner& s, DataKind kind) {
    if (s.atEnd()) {
        ctx.definiteError("missing value");
        return;
    }
    do {
        s.skipBlanks();
        char c = s.peek();
        if (kind == DataKind::Byte && (c == '"' || c == '\'') && stringItem(ctx, s)) {
            if (ctx.lineHadError) return;
            continue;
        }
        Value v;
        if (!ctx.evaluate(s, v)) return;
        emitDatum(ctx, kind, v);
        if (ctx.fatal) return;
    } while (s.accept(','));
}

void doBytes(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::Byte); }
void doWords(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::Word); }
void doLows(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::Low); }
void doHighs(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::High); }

void doHex(Context& ctx, Scanner& s, std::string_view) {
    if (s.atEnd()) {
        ctx.definiteError("HEX needs hex digits");
        return;
    }
    while (!s.atEnd()) {
        char hi = s.peek(), lo = s.peekAt(1);
        if (!isHexDigit(hi)) {
            ctx.definiteError("HEX expects hex digits, found " + quoteSource(s.upcoming()));
            return;
        }
        if (lo == '\0' || isBlank(lo) || lo == ';') {
            ctx.definiteError("HEX digits must come in pairs");
            return;
        }
        if (!isHexDigit(lo)) {
            s.advance();
            ctx.definiteError("HEX expects hex digits, found " + quoteSource(s.upcoming()));
            return;
        }
        s.advance(2);
        ctx.emitByte(static_cast<std::uint8_t>(hexValue(hi) * 16 + hexValue(lo)));
        if (ctx.fatal) return;
    }
}

void storage(Context& ctx, Scanner& s, bool words) {
    Value count;
    if (!ctx.evaluate(s, count) || !ctx.requireKnown(count)) return;
    if (count.number < 0) {
        ctx.valueError(std::string(words ? "DSW" : "DSB") + " count " +
                       std::to_string(count.number) + " is negative");
        return;
    }
    if (!words) {
        std::uint8_t fill;
        if (optionalFill(ctx, s, fill)) ctx.emitFill(count.number, fill);
        return;
    }
    std::uint8_t lo = ctx.fillValue, hi = ctx.fillValue;
    if (s.accept(',')) {
        Value v;
        if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
        if (v.number < -32768 || v.number > 65535) {
            ctx.valueError("fill value " + std::to_string(v.number) + " does not fit a word");
            return;
        }
        lo = static_cast<std::uint8_t>(v.number & 0xFF);
        hi = static_cast<std::uint8_t>((v.number >> 8) & 0xFF);
    }
    std::int64_t bytes = 2 * static_cast<std::int64_t>(count.number);
    if (lo == hi) {
        ctx.emitFill(bytes, lo);
        return;
    }
    if (!ctx.inEnum && static_cast<std::uint64_t>(bytes) > MAX_OUTPUT_BYTES - ctx.output.size()) {
        ctx.fatalError("output larger than 16 MiB");
        return;
    }
    for (std::int32_t i = 0; i < count.number; ++i) {
        ctx.emitByte(lo);
        ctx.emitByte(hi);
    }
}

void doDsb(Context& ctx, Scanner& s, std::string_view) { storage(ctx, s, false); }
void doDsw(Context& ctx, Scanner& s, std::string_view) { storage(ctx, s, true); }

void doInclude(Context& ctx, Scanner& s, std::string_view) {
    std::string name;
    if (!fileName(ctx, s, name, false)) return;
    if (!s.atEnd()) {
        ctx.expectEnd(s);
        return;
    }
    ctx.includeFile(name);
}

void doIncbin(Context& ctx, Scanner& s, std::string_view) {
    std::string name;
    if (!fileName(ctx, s, name, true)) return;
    std::int64_t offset = 0, size = -1;
    if (s.accept(',')) {
        Value v;
        if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
        offset = v.number;
        if (s.accept(',')) {
            if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
            size = v.number;
            if (size < 0) {
                ctx.valueError("INCBIN size " + std::to_string(size) + " is negative");
                return;
            }
        }
    }
    if (!s.atEnd()) {
        ctx.expectEnd(s);
        return;
    }
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    fs::path relative(name);
    fs::path full =
        relative.is_absolute() ? relative : ctx.files.get(ctx.current.fileId).folder / relative;
    std::uint64_t fileSize = 0;
    const std::string* bytes = nullptr;
    LoadResult r = ctx.files.loadBinary(full, fileSize, bytes);
    if (r.status == LoadStatus::TooLarge) {
        ctx.definiteError("cannot read '" + name + "': larger than the 16 MiB the output may hold");
        return;
    }
    if (r.status != LoadStatus::Ok) {
        ctx.definiteError(loadFailureMessage(name, r));
        return;
    }
    std::int64_t total = static_cast<std::int64_t>(fileSize);
    if (offset < 0 || offset > total) {
        ctx.valueError("INCBIN offset " + std::to_string(offset) + " is outside '" + name + "' (" +
                       std::to_string(total) + " bytes)");
        return;
    }
    if (size < 0) size = total - offset;
    if (offset + size > total) {
        ctx.valueError("INCBIN of " + std::to_string(size) + " bytes from offset " +
                       std::to_string(offset) + " runs past the end of '" + name + "' (" +
                       std::to_string(total) + " bytes)");
        return;
    }
    ctx.emitBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()) + offset,
                  static_cast<std::size_t>(size));
}

void pushConditional(Context& ctx, bool active, bool parentActive) {
    if (ctx.conditionals.size() >= MAX_IF_NESTING) {
        ctx.fatalError("IF nested deeper than " + std::to_string(MAX_IF_NESTING));
        return;
    }
    ctx.conditionals.push_back({active, active || !parentActive, parentActive, false, ctx.current});
}

void consumeAll(Scanner& s) { s.setPosition(s.text().size()); }

bool condition(Context& ctx, Scanner& s) {
    Value v;
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return false;
    return v.number != 0;
}

void doIf(Context& ctx, Scanner& s, std::string_view) {
    if (ctx.skipping()) {
        consumeAll(s);
        pushConditional(ctx, false, false);
        return;
    }
    pushConditional(ctx, condition(ctx, s), true);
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

void doIfdef(Context& ctx, Scanner& s, std::string_view) { definedTest(ctx, s, true); }
void doIfndef(Context& ctx, Scanner& s, std::string_view) { definedTest(ctx, s, false); }

Conditional* openConditional(Context& ctx, std::string_view directive) {
    if (ctx.conditionals.size() <= ctx.frameIfBase()) {
        ctx.definiteError(std::string(directive) + " without IF");
        return nullptr;
    }
    return &ctx.conditionals.back();
}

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
    macro->parameters.clear();
    macro->body.clear();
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
            ctx.valueError("REPT count " + std::to_string(v.number) + " is negative");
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

void doError(Context& ctx, Scanner& s, std::string_view) {
    std::string text;
    s.skipBlanks();
    if (s.peek() == '"' || s.peek() == '\'') {
        if (!s.quoted(text)) {
            ctx.definiteError("missing closing quote");
            return;
        }
    } else {
        text.assign(s.restOfOperand());
        consumeAll(s);
    }
    if (text.empty()) text = "ERROR directive";
    // A condition around the ERROR may still hang on values from the previous pass; then the
    // pass goes on and the error counts only if this pass turns out to be the last.
    if (ctx.usedForward) {
        ctx.valueError(text);
    } else {
        ctx.fatalError(text);
    }
}

// Sorted by name for the binary search.
constexpr Directive DIRECTIVES[] = {
    {"=", doAssign, false},       {"ALIGN", doAlign, false},   {"BASE", doBase, false},
    {"BIN", doIncbin, false},     {"BYTE", doBytes, false},    {"DB", doBytes, false},
    {"DC.B", doBytes, false},     {"DC.W", doWords, false},    {"DCB", doBytes, false},
    {"DCW", doWords, false},      {"DH", doHighs, false},      {"DL", doLows, false},
    {"DS.B", doDsb, false},       {"DS.W", doDsw, false},      {"DSB", doDsb, false},
    {"DSW", doDsw, false},        {"DW", doWords, false},      {"ELSE", doElse, true},
    {"ELSEIF", doElseif, true},   {"ENDE", doEnde, false},     {"ENDIF", doEndif, true},
    {"ENDM", doEndm, false},      {"ENDR", doEndr, false},     {"ENUM", doEnum, false},
    {"EQU", doEqu, false},        {"ERROR", doError, false},   {"FILLVALUE", doFillValue, false},
    {"HEX", doHex, false},        {"IF", doIf, true},          {"IFDEF", doIfdef, true},
    {"IFNDEF", doIfndef, true},   {"INCBIN", doIncbin, false}, {"INCLUDE", doInclude, false},
    {"INCSRC", doInclude, false}, {"MACRO", doMacro, false},   {"ORG", doOrg, false},
    {"PAD", doPad, false},        {"REPT", doRept, false},     {"WORD", doWords, false},
};

}  // namespace

const Directive* findDirective(std::string_view word) {
    if (!word.empty() && word[0] == '.') word.remove_prefix(1);
    constexpr std::size_t LONGEST = 9;
    if (word.empty() || word.size() > LONGEST) return nullptr;
    char upper[LONGEST];
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    std::string_view key(upper, word.size());
    auto it = std::lower_bound(std::begin(DIRECTIVES), std::end(DIRECTIVES), key,
                               [](const Directive& d, std::string_view k) { return d.name < k; });
    if (it == std::end(DIRECTIVES) || it->name != key) return nullptr;
    return &*it;
}

}  // namespace asm6
