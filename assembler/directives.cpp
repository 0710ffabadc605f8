#include "directives.h"

#include <array>
#include <bit>
#include <cstring>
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
    {"=", doAssign, false, false},
    {"ALIGN", doAlign, false, false},
    {"BASE", doBase, false, false},
    {"BIN", doIncbin, false, false},
    {"BYTE", doBytes, false, false},
    {"DB", doBytes, false, false},
    {"DC.B", doBytes, false, false},
    {"DC.W", doWords, false, false},
    {"DCB", doBytes, false, false},
    {"DCW", doWords, false, false},
    {"DH", doHighs, false, false},
    {"DL", doLows, false, false},
    {"DS.B", doDsb, false, false},
    {"DS.W", doDsw, false, false},
    {"DSB", doDsb, false, false},
    {"DSW", doDsw, false, false},
    {"DW", doWords, false, false},
    {"ELSE", doElse, true, false},
    {"ELSEIF", doElseif, true, false},
    {"ENDE", doEnde, false, false},
    {"ENDIF", doEndif, true, false},
    {"ENDM", doEndm, false, false},
    {"ENDR", doEndr, false, false},
    {"ENUM", doEnum, false, false},
    {"EQU", doEqu, false, false},
    {"ERROR", doError, false, false},
    {"FILLVALUE", doFillValue, false, false},
    {"HEX", doHex, false, false},
    {"IF", doIf, true, true},
    {"IFDEF", doIfdef, true, true},
    {"IFNDEF", doIfndef, true, true},
    {"INCBIN", doIncbin, false, false},
    {"INCLUDE", doInclude, false, false},
    {"INCSRC", doInclude, false, false},
    {"MACRO", doMacro, false, false},
    {"ORG", doOrg, false, false},
    {"PAD", doPad, false, false},
    {"REPT", doRept, false, false},
    {"WORD", doWords, false, false},
};

constexpr std::size_t DIRECTIVE_COUNT = std::size(DIRECTIVES);
static_assert(
    [] {
        for (const Directive& d : DIRECTIVES) {
            // By name: handlers cannot be compared at compile time in every build.
            std::string_view n = d.name;
            bool opens = n == "IF" || n == "IFDEF" || n == "IFNDEF";
            if (d.opensIf != opens || (opens && !d.conditional)) return false;
        }
        return true;
    }(),
    "the rows of IF, IFDEF and IFNDEF open an IF block");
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

static_assert(LONGEST <= 9, "a name packs into two numbers, the second of one byte");

constexpr std::uint32_t keyOf(const Directive& d) { return directiveKey(d.name); }

// Every word at the start of a line that is not a mnemonic is looked up here (labels too), so
// by a perfect hash: one pass over the word, one table read, one comparison.
constexpr auto HASH = buildPerfectHash<DIRECTIVE_SLOT_BITS, Directive>(DIRECTIVES, keyOf);
static_assert(HASH.found, "every directive has a slot of its own");

// Each row's name in lower case, and where its letters are: a word is the row's name when it
// is with the case bit set at those places (and the same bytes elsewhere). A byte with the bit
// set is a lower-case letter only if it was that letter in either case.
struct PackedRow {
    PackedName lower;
    PackedName letters;  // the case bit of each letter of the name
    std::size_t length;
};
constexpr PackedName letterBits(std::string_view upper) {
    PackedName p;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] >= 'A' && upper[i] <= 'Z')
            (i < 8 ? p.low : p.high) |= 0x20ull << (8 * (i & 7));
    }
    return p;
}
constexpr auto PACKED = [] {
    std::array<PackedRow, DIRECTIVE_COUNT> rows{};
    for (std::size_t i = 0; i < DIRECTIVE_COUNT; ++i) {
        std::string_view name = DIRECTIVES[i].name;
        PackedName packed = packName(name), letters = letterBits(name);
        rows[i] = {{packed.low | letters.low, packed.high | letters.high}, letters, name.size()};
    }
    return rows;
}();
static_assert(
    [] {
        for (const Directive& d : DIRECTIVES) {
            for (char c : d.name) {
                if (!(c >= 'A' && c <= 'Z') && c != '.' && c != '=') return false;
            }
        }
        return true;
    }(),
    "names of upper-case letters, '.' and '=' (which have the case bit already)");

template <class Word>
Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The first eight bytes of a word (all of a shorter one), in order from the low end, zeros
// after: two loads that may overlap, both within the word, instead of a loop over its bytes.
std::uint64_t lowBytes(std::string_view word) {
    const char* d = word.data();
    const std::size_t n = word.size();
    if constexpr (std::endian::native != std::endian::little) {
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < n && i < 8; ++i) {
            bytes |= std::uint64_t{static_cast<unsigned char>(d[i])} << (8 * i);
        }
        return bytes;
    } else if (n >= 8) {
        return load<std::uint64_t>(d);
    } else if (n >= 4) {
        return load<std::uint32_t>(d) | std::uint64_t{load<std::uint32_t>(d + n - 4)}
                                            << (8 * (n - 4));
    } else if (n >= 2) {
        return load<std::uint16_t>(d) | std::uint64_t{load<std::uint16_t>(d + n - 2)}
                                            << (8 * (n - 2));
    }
    return n == 1 ? static_cast<unsigned char>(d[0]) : 0;
}

constexpr std::size_t rowOfName(std::string_view name) {
    std::size_t row = 0;
    while (row < DIRECTIVE_COUNT && DIRECTIVES[row].name != name) ++row;
    return row;
}
constexpr std::size_t DB_ROW = rowOfName("DB");
constexpr std::size_t DW_ROW = rowOfName("DW");
static_assert(DB_ROW < DIRECTIVE_COUNT && DW_ROW < DIRECTIVE_COUNT, "both in the table");
// Their names in lower case, as a word of two bytes is with its case bits set.
constexpr std::uint64_t DB_LOWER = packName("DB").low | caseBits(2);
constexpr std::uint64_t DW_LOWER = packName("DW").low | caseBits(2);

// DB or DW for two bytes of a word, else nullptr: the lines of tables, without the hash.
const Directive* dataDirective(char first, char second) {
    const std::uint64_t lower = (static_cast<unsigned char>(first) |
                                 std::uint64_t{static_cast<unsigned char>(second)} << 8) |
                                caseBits(2);
    if (lower == DB_LOWER) return &DIRECTIVES[DB_ROW];
    if (lower == DW_LOWER) return &DIRECTIVES[DW_ROW];
    return nullptr;
}

}  // namespace

const Directive* findDirective(std::string_view word) {
    if (!word.empty() && word[0] == '.') {
        if (word.size() == 3) {  // ".db", the commonest spelling
            if (const Directive* d = dataDirective(word[1], word[2])) return d;
        }
        word = withoutDot(word);
    }
    const std::size_t n = word.size();
    if (n - 1 >= LONGEST) return nullptr;  // empty (the size wraps) or too long
    const std::uint64_t low = lowBytes(word);
    if (n == 2) {  // "db" and "dw"
        const std::uint64_t lower = low | caseBits(2);
        if (lower == DB_LOWER) return &DIRECTIVES[DB_ROW];
        if (lower == DW_LOWER) return &DIRECTIVES[DW_ROW];
    }
    const PackedName bytes{low, n > 8 ? static_cast<unsigned char>(word[8]) : 0u};
    const int row = HASH.rowOf(directiveKey(withCaseBits(bytes, n), n));
    if (row < 0) return nullptr;
    const PackedRow& r = PACKED[row];
    if (r.length != n || (bytes.low | r.letters.low) != r.lower.low ||
        (bytes.high | r.letters.high) != r.lower.high) {
        return nullptr;
    }
    return &DIRECTIVES[row];
}

namespace {

constexpr std::size_t rowNamed(std::string_view name) {
    std::size_t row = 0;
    while (row < DIRECTIVE_COUNT && DIRECTIVES[row].name != name) ++row;
    return row;
}

// IF and its kin, the commonest first: skipped lines look for them and nothing else.
constexpr std::string_view CONDITIONAL_NAMES[] = {"IF",    "ENDIF",  "ELSE",
                                                  "IFDEF", "IFNDEF", "ELSEIF"};
constexpr std::size_t SHORTEST_CONDITIONAL = 2;  // IF
static_assert(SHORTEST_CONDITIONAL == 2, "findConditional reads two bytes at least");
static_assert(
    [] {
        std::size_t conditionals = 0;
        for (const Directive& d : DIRECTIVES) conditionals += d.conditional ? 1 : 0;
        if (conditionals != std::size(CONDITIONAL_NAMES)) return false;
        for (std::string_view n : CONDITIONAL_NAMES) {
            std::size_t row = rowNamed(n);
            if (row == DIRECTIVE_COUNT || !DIRECTIVES[row].conditional) return false;
            if (n.size() < SHORTEST_CONDITIONAL || n.size() > LONGEST_CONDITIONAL) return false;
            if (n[0] != 'I' && n[0] != 'E') return false;
            for (char c : n) {
                if (c < 'A' || c > 'Z') return false;
            }
        }
        return true;
    }(),
    "IF and its kin: every conditional row, two to six letters, starting with I or E");

}  // namespace

// The names are letters only, so a word is one of them when it is with the case bit of each of
// its bytes set: a byte with the bit set is a lower-case letter only if it was that letter in
// either case.
const std::array<ConditionalsOfLength, LONGEST_CONDITIONAL + 1> CONDITIONALS_BY_LENGTH = [] {
    std::array<ConditionalsOfLength, LONGEST_CONDITIONAL + 1> lengths{};
    for (std::size_t n = 0; n < lengths.size(); ++n) lengths[n].caseBits = caseBits(n);
    for (std::string_view name : CONDITIONAL_NAMES) {
        const Directive& d = DIRECTIVES[rowNamed(name)];
        ConditionalRow* rows = lengths[name.size()].rows;
        rows[rows[0].directive == nullptr ? 0 : 1] = {
            packName(d.name).low | caseBits(d.name.size()), &d};
    }
    return lengths;
}();
static_assert(
    [] {
        for (std::string_view name : CONDITIONAL_NAMES) {
            std::size_t same = 0;
            for (std::string_view other : CONDITIONAL_NAMES) same += other.size() == name.size();
            if (same > CONDITIONALS_OF_A_LENGTH) return false;
        }
        return true;
    }(),
    "at most two conditional names of a length");

namespace {

constexpr std::size_t ASSIGNMENT_ROW = rowNamed("=");
constexpr std::size_t EQU_ROW = rowNamed("EQU");
static_assert(ASSIGNMENT_ROW < DIRECTIVE_COUNT && EQU_ROW < DIRECTIVE_COUNT, "both in the table");

}  // namespace

const Directive& assignmentDirective() { return DIRECTIVES[ASSIGNMENT_ROW]; }
const Directive& equDirective() { return DIRECTIVES[EQU_ROW]; }

std::span<const Directive> directiveTable() { return DIRECTIVES; }

}  // namespace asm6
