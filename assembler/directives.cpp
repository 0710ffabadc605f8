#include "directives.h"

#include <array>
#include <iterator>
#include <string>

#include "context.h"
#include "directive_handlers.h"
#include "instruction_encoder.h"
#include "perfect_hash.h"
#include "value_ranges.h"

namespace asm6 {

namespace {

// A fill value read from the source; false (reported) when it does not fit a byte.
bool fillByte(Context& ctx, const Value& v, std::uint8_t& fill) {
    if (!fitsByte(v.number)) {
        ctx.valueErrorWith(
            [&] { return "fill value " + std::to_string(v.number) + " does not fit a byte"; });
        return false;
    }
    fill = static_cast<std::uint8_t>(v.number & 0xFF);
    return true;
}

}  // namespace

bool optionalFill(Context& ctx, Scanner& s, std::uint8_t& fill) {
    fill = ctx.fillValue;
    if (!s.accept(',')) return true;
    Value v;
    return ctx.evaluate(s, v) && ctx.requireKnown(v) && fillByte(ctx, v, fill);
}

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

bool knownAddress(Context& ctx, Scanner& s, std::int64_t& address, std::string_view directive) {
    Value v;
    if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return false;
    if (v.number < 0) {
        ctx.valueErrorWith([&] {
            return std::string(directive) + " address " + std::to_string(v.number) + " is negative";
        });
        return false;
    }
    address = v.number;
    return true;
}

namespace {

void padTo(Context& ctx, std::int64_t target, std::uint8_t fill, std::string_view directive) {
    if (target < ctx.address) {
        ctx.valueErrorWith([&] {
            return std::string(directive) + " " + describeValue(static_cast<std::int32_t>(target)) +
                   " is behind the current address " +
                   describeValue(static_cast<std::int32_t>(ctx.address));
        });
        return;
    }
    ctx.emitFill(target - ctx.address, fill);
}

void doAssign(Context& ctx, Scanner& s, std::string_view name) {
    Value v;
    std::size_t start = s.position();
    bool forwardBefore = ctx.usedForward;
    ctx.watchNameless();
    if (!ctx.evaluate(s, v)) return;
    Symbol* symbol = ctx.assign(name, v);
    // Its value may follow from definitions further down (the nearest nameless label cannot
    // be worked out later).
    if (symbol != nullptr && !v.known && !ctx.sawNameless) {
        ctx.defer(*symbol, s.text().substr(start, s.position() - start));
        if (ctx.pass == 1) {
            ctx.restoreForward(forwardBefore);  // the end of the pass works it out, or says so
            return;
        }
    }
    ctx.requireKnown(v);
}

void doEqu(Context& ctx, Scanner& s, std::string_view name) {
    std::string_view text = s.restOfOperand();
    s.setPosition(s.text().size());
    if (const Directive* d = findDirective(name); d != nullptr && d->handler == doEqu) {
        // "label: EQU ..."
        ctx.definiteError("EQU needs the name right before it: name EQU text");
        return;
    }
    if (ctx.equDefinedNow(name)) {
        ctx.definiteError(quoteSource(name) + " is already defined with EQU");
        return;
    }
    if (ctx.isDefinedNow(name)) {
        ctx.definiteError(quoteSource(name) + " is already defined");
        return;
    }
    ctx.defineEqu(name, text);
}

void doOrg(Context& ctx, Scanner& s, std::string_view) {
    std::int64_t target;
    if (!knownAddress(ctx, s, target, "ORG")) return;
    std::uint8_t fill;
    if (!optionalFill(ctx, s, fill)) return;
    if (!ctx.orgSeen) {
        ctx.setFirstOrigin(target);
        return;
    }
    padTo(ctx, target, fill, "ORG");
}

void doBase(Context& ctx, Scanner& s, std::string_view) {
    std::int64_t target;
    if (knownAddress(ctx, s, target, "BASE")) ctx.setAddress(target);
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
        ctx.valueErrorWith(
            [&] { return "ALIGN needs a positive value, not " + std::to_string(v.number); });
        return;
    }
    std::uint8_t fill;
    if (!optionalFill(ctx, s, fill)) return;
    std::int64_t n = v.number;
    ctx.emitFill((n - ctx.address % n) % n, fill);
}

void doFillValue(Context& ctx, Scanner& s, std::string_view) {
    Value v;
    std::uint8_t fill;
    if (ctx.evaluate(s, v) && ctx.requireKnown(v) && fillByte(ctx, v, fill)) ctx.setFillValue(fill);
}

void doInclude(Context& ctx, Scanner& s, std::string_view) {
    std::string name;
    if (!fileName(ctx, s, name, false)) return;
    if (!s.atEnd()) {
        ctx.expectEnd(s);
        return;
    }
    ctx.includeFile(name);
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

constexpr std::size_t DIRECTIVE_COUNT = std::size(DIRECTIVES);
static_assert(
    [] {
        for (std::size_t i = 1; i < DIRECTIVE_COUNT; ++i) {
            if (!(DIRECTIVES[i - 1].name < DIRECTIVES[i].name)) return false;
        }
        return true;
    }(),
    "rows in alphabetical order");

// The longest name: longer words are no directive.
constexpr std::size_t LONGEST = [] {
    std::size_t longest = 0;
    for (const Directive& d : DIRECTIVES)
        longest = d.name.size() > longest ? d.name.size() : longest;
    return longest;
}();
static_assert(LONGEST == 9, "FILLVALUE");

static_assert(LONGEST <= 16, "a name packs into two numbers");

constexpr std::uint32_t keyOf(const Directive& d) { return directiveKey(d.name); }

// Every word at the start of a line that is not a mnemonic is looked up here (labels too), so
// by a perfect hash: one pass over the word, one table read, one comparison.
constexpr auto HASH = buildPerfectHash<DIRECTIVE_SLOT_BITS, Directive>(DIRECTIVES, keyOf);
static_assert(HASH.found, "every directive has a slot of its own");

struct PackedRow {
    PackedName name;
    std::size_t length;
};
constexpr auto PACKED = [] {
    std::array<PackedRow, DIRECTIVE_COUNT> rows{};
    for (std::size_t i = 0; i < DIRECTIVE_COUNT; ++i) {
        rows[i] = {packName(DIRECTIVES[i].name), DIRECTIVES[i].name.size()};
    }
    return rows;
}();

constexpr auto UPPER_CASE = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return table;
}();
std::uint64_t upperByte(char c) { return UPPER_CASE[static_cast<unsigned char>(c)]; }

}  // namespace

const Directive* findDirective(std::string_view word) {
    if (!word.empty() && word[0] == '.') {
        word.remove_prefix(1);
        while (!word.empty() && isBlank(word[0])) word.remove_prefix(1);  // ". dsb"
    }
    if (word.empty() || word.size() > LONGEST) return nullptr;
    PackedName upper;
    const std::size_t lowBytes = word.size() < 8 ? word.size() : 8;
    for (std::size_t i = 0; i < lowBytes; ++i) upper.low |= upperByte(word[i]) << (8 * i);
    for (std::size_t i = 8; i < word.size(); ++i) upper.high |= upperByte(word[i]) << (8 * (i - 8));
    int row = HASH.rowOf(directiveKey(upper, word.size()));
    if (row < 0 || PACKED[row].length != word.size() || !(PACKED[row].name == upper)) {
        return nullptr;
    }
    return &DIRECTIVES[row];
}

namespace {

// A word of at most eight bytes as one number, each letter in lower case. Only letters become
// lower-case letters this way, so a word equals a name of letters exactly when their numbers
// do.
constexpr std::size_t FOLDED_BYTES = 8;
constexpr std::uint64_t foldedWord(std::string_view word) {
    std::uint64_t folded = 0;
    for (std::size_t i = 0; i < word.size() && i < FOLDED_BYTES; ++i) {
        folded |= std::uint64_t{static_cast<unsigned char>(word[i] | 0x20)} << (8 * i);
    }
    return folded;
}

struct ConditionalRow {
    std::uint64_t folded;
    const Directive* directive;
};
constexpr std::size_t CONDITIONAL_COUNT = [] {
    std::size_t n = 0;
    for (const Directive& d : DIRECTIVES) n += d.conditional ? 1 : 0;
    return n;
}();
constexpr auto CONDITIONALS = [] {
    std::array<ConditionalRow, CONDITIONAL_COUNT> rows{};
    std::size_t n = 0;
    for (const Directive& d : DIRECTIVES) {
        if (d.conditional) rows[n++] = {foldedWord(d.name), &d};
    }
    return rows;
}();
constexpr std::size_t SHORTEST_CONDITIONAL = 2;  // IF
constexpr std::size_t LONGEST_CONDITIONAL = 6;   // IFNDEF, ELSEIF
static_assert(
    [] {
        for (const ConditionalRow& r : CONDITIONALS) {
            std::string_view n = r.directive->name;
            if (n.size() < SHORTEST_CONDITIONAL || n.size() > LONGEST_CONDITIONAL) return false;
            if (n[0] != 'I' && n[0] != 'E') return false;
            for (char c : n) {
                if (c < 'A' || c > 'Z') return false;
            }
        }
        return true;
    }(),
    "IF and its kin: two to six letters, starting with I or E");

}  // namespace

const Directive* findConditional(std::string_view word) {
    if (!word.empty() && word[0] == '.') {
        word.remove_prefix(1);
        while (!word.empty() && isBlank(word[0])) word.remove_prefix(1);  // ". if"
    }
    if (word.size() < SHORTEST_CONDITIONAL || word.size() > LONGEST_CONDITIONAL) return nullptr;
    char first = static_cast<char>(word[0] | 0x20);
    if (first != 'i' && first != 'e') return nullptr;
    const std::uint64_t folded = foldedWord(word);
    for (const ConditionalRow& r : CONDITIONALS) {
        if (r.folded == folded) return r.directive;
    }
    return nullptr;
}

std::span<const Directive> directiveTable() { return DIRECTIVES; }

}  // namespace asm6
