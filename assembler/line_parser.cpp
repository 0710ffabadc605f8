// One source line: its label, then its instruction, directive or macro call; and the lines
// that are only looked at (skipped by IF, copied into a MACRO or REPT body).
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "assembly_limits.h"
#include "context.h"
#include "directive_handlers.h"
#include "directives.h"
#include "instruction_encoder.h"
#include "opcode_table.h"
#include "text_substitution.h"

namespace asm6 {

bool Context::replaceEqus(std::string_view& text) {
    {
        Scanner t(text);
        // A definition stays as written, and so does the name IFDEF and IFNDEF test.
        std::string_view first = t.keyword();
        if (!first.empty()) {
            t.skipBlanks();
            const char c = t.peek();  // only then may EQU follow
            if (((c | 0x20) == 'e' || c == '.') && t.acceptDirective("EQU")) return true;
        }
        auto mayTest = [](std::string_view w) {  // cheap: only IFDEF, IFNDEF, .IFDEF, ...
            return w.size() >= 5 && ((w[0] | 0x20) == 'i' || w[0] == '.');
        };
        std::string_view second;
        if (t.accept(':')) t.skipBlanks();
        if ((t.peek() | 0x20) == 'i' || t.peek() == '.') second = t.keyword();
        for (std::string_view word : {first, second}) {
            if (!mayTest(word)) continue;
            const Directive* d = findConditional(word);
            if (d != nullptr && (d->handler == doIfdef || d->handler == doIfndef)) return true;
        }
    }
    std::string_view with;
    auto equFor = [&](const SymbolName& name) -> const std::string_view* {
        const EquDefinition* equ = equIndex.find(name);
        if (equ == nullptr || equ->definedPass != pass) return nullptr;
        with = equ->text;
        return &with;
    };
    std::string* buffers[2] = {&scratch, &scratch2};
    const std::size_t limit = text.size() + MAX_EXPANDED_LINE_BYTES;  // for all rounds together
    for (int round = 0; round < MAX_EQU_ROUNDS; ++round) {
        std::string& out = *buffers[round & 1];
        SubstituteStatus st = substituteNames(text, equFor, out, limit);
        if (st == SubstituteStatus::Unchanged) return true;
        if (st == SubstituteStatus::TooLong) {
            definiteError("line too long after EQU replacement");
            return false;
        }
        text = out;
        if (!addWork(WORK_PER_BYTE * out.size())) return false;
    }
    definiteError("EQU replacement does not end (does an EQU refer to itself?)");
    return false;
}

namespace {

// The first word of a line that may have a label: "label: WORD", "label WORD" or "WORD".
std::string_view keyWord(Scanner& s, std::string_view& second) {
    std::string_view first = s.keyword();
    if (s.accept(':')) {
    }
    second = s.keyword();
    return first;
}

// Whether a word may be IF or one of its kin: most words of skipped lines are not, which their
// first character tells without a lookup.
bool mayBeConditional(char first) {
    const char c = static_cast<char>(first | 0x20);  // '.' has the case bit already
    return c == 'i' || c == 'e' || c == '.';
}
bool mayBeConditional(std::string_view word) { return !word.empty() && mayBeConditional(word[0]); }

[[gnu::always_inline]] inline const Directive* conditionalNamed(std::string_view word) {
    return mayBeConditional(word) ? findConditional(word) : nullptr;
}

// Whether four spaces start at p: one load and compare, where memcmp, even of four bytes, is
// left a call in some builds.
[[gnu::always_inline]] inline bool fourSpacesAt(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word == 0x20202020u;
}

// Where the statement of a line starts: the same as Scanner::skipIndentation, written out here
// so that the loop every line runs stays inside the pass loop.
[[gnu::always_inline]] inline std::size_t indentationEnd(std::string_view text) {
    const char* d = text.data();
    const std::size_t n = text.size();
    if (n > 4 && fourSpacesAt(d) && !isBlank(d[4])) return 4;  // the usual
    std::size_t p = 0;
    while (n - p >= 4 && fourSpacesAt(d + p)) p += 4;
    while (p < n && isBlank(d[p])) ++p;
    return p;
}

// Positions in a skipped line, read as a Scanner would read them but kept in registers (a
// Scanner handed to a directive lives in memory): most skipped lines are passed over at once.
struct SkippedLineCursor {
    std::string_view text;

    [[gnu::always_inline]] std::size_t blanksEnd(std::size_t p) const {
        while (p < text.size() && isBlank(text[p])) ++p;
        return p;
    }
    // The keyword at start (empty when none), as Scanner::keywordHere reads it; end is after it.
    [[gnu::always_inline]] std::string_view keywordAt(std::size_t start, std::size_t& end) const {
        std::size_t p = start;
        if (p < text.size() && (isNameStart(text[p]) || text[p] == '.')) {
            ++p;
            while (p < text.size() && isNameChar(text[p])) ++p;
            if (p == start + 1 && text[start] == '.') p = Scanner::loneDotEnd(text, p);
        }
        end = p;
        return std::string_view(text.data() + start, p - start);
    }
};

// IF and ENDIF, the commonest words of conditional code, told by a compare or two of the bytes
// at start (without a dot, in any case), where reading the word and looking it up costs more.
enum class CommonConditional { None, If, Endif };
[[gnu::always_inline]] inline CommonConditional commonConditionalAt(std::string_view text,
                                                                    std::size_t start,
                                                                    std::size_t& end) {
    const char* d = text.data() + start;
    const std::size_t left = text.size() - start;
    auto caseless = [](const char* p, auto lower) {  // lower: the letters of p in lower case
        decltype(lower) bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        return (bytes | static_cast<decltype(lower)>(0x2020202020202020ull)) == lower;
    };
    auto packed = [](auto type, const char* letters) {
        decltype(type) value;
        std::memcpy(&value, letters, sizeof value);
        return value;
    };
    if (left >= 2 && caseless(d, packed(std::uint16_t{}, "if"))) {
        if (left > 2 && isNameChar(d[2])) return CommonConditional::None;
        end = start + 2;
        return CommonConditional::If;
    }
    if (left >= 5 && caseless(d, packed(std::uint32_t{}, "endi")) && (d[4] | 0x20) == 'f') {
        if (left > 5 && isNameChar(d[5])) return CommonConditional::None;
        end = start + 5;
        return CommonConditional::Endif;
    }
    return CommonConditional::None;
}

// IF or one of its kin where it may stand in a skipped line: first, or after a label ("label:
// IF", "label IF"). word is the first word (after "label:" the one after it); operand is where
// the directive's operand starts, where a Scanner would have been left.
[[gnu::always_inline]] inline const Directive* skippedConditional(std::string_view text,
                                                                  std::string_view& word,
                                                                  std::size_t& operand) {
    const SkippedLineCursor line{text};
    const std::size_t start = indentationEnd(text);
    // Nothing but a word or a colon may come before IF: most skipped lines end here or after
    // their first word.
    if (start >= text.size()) return nullptr;
    const char first = text[start];
    if (!isNameStart(first) && first != '.' && first != ':') return nullptr;
    std::size_t end = 0;
    word = line.keywordAt(start, end);
    std::size_t p = line.blanksEnd(end);
    if (p < text.size() && text[p] == ':') {
        word = line.keywordAt(line.blanksEnd(p + 1), end);
        p = end;
    }
    if (const Directive* d = conditionalNamed(word)) {
        operand = p;
        return d;
    }
    p = line.blanksEnd(p);
    if (p >= text.size() || !mayBeConditional(text[p])) return nullptr;
    const Directive* d = conditionalNamed(line.keywordAt(p, end));  // "label IF"
    operand = end;
    return d;
}

}  // namespace

namespace {

// What the 16 bytes at p tell of a skipped line of n bytes there: in its commonest spellings
// ("    if X", "    endif") it opens or closes a block (IfDigit: "    if 0", the same for an
// assembled line, with nothing after the digit), or it has no byte that may start IF or
// one of its kin ('i', 'e' or '.', in any case), so no word of it is one. Unknown leaves the
// line to skipStep. Each is what skipStep finds, told by a few compares of the bytes at once.
enum class SkippedShape { Unknown, If, IfDigit, Endif, Nothing };
[[gnu::always_inline]] inline SkippedShape skippedShape(const char* p, std::size_t n) {
#if defined(__SSE2__) && defined(__GNUC__)
    using Bytes = char __attribute__((vector_size(16)));
    Bytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    auto bits = [](auto same) {  // a bit for each byte where the compare holds
        Bytes v;
        std::memcpy(&v, &same, sizeof v);
        return static_cast<unsigned>(__builtin_ia32_pmovmskb128(v));
    };
    const Bytes lower = bytes | static_cast<char>(0x20);  // '.' has the case bit already
    // The case bit set where the letters are, and only there: no other byte then matches.
    const Bytes ifSpelled = bytes | Bytes{0, 0, 0, 0, 0x20, 0x20};
    const Bytes endifSpelled = bytes | Bytes{0, 0, 0, 0, 0x20, 0x20, 0x20, 0x20, 0x20};
    const unsigned within = (1u << n) - 1;  // n < 16
    if (n >= 8 && (bits(ifSpelled == Bytes{' ', ' ', ' ', ' ', 'i', 'f', ' '}) & 0x7F) == 0x7F) {
        // The operand's first byte: a blank or ':' after IF is left to skipStep.
        const unsigned char c = static_cast<unsigned char>(p[7]);
        if (isDigit(p[7]) && (n == 8 || (n == 9 && p[8] == '\r'))) return SkippedShape::IfDigit;
        return c > ' ' && c != ':' ? SkippedShape::If : SkippedShape::Unknown;
    }
    if ((n == 9 || (n == 10 && p[9] == '\r')) &&
        (bits(endifSpelled == Bytes{' ', ' ', ' ', ' ', 'e', 'n', 'd', 'i', 'f'}) & 0x1FF) ==
            0x1FF) {
        return SkippedShape::Endif;
    }
    if ((bits((lower == 'i') | (lower == 'e') | (lower == '.')) & within) == 0) {
        return SkippedShape::Nothing;
    }
    return SkippedShape::Unknown;
#else
    (void)p;
    (void)n;
    return SkippedShape::Unknown;
#endif
}

}  // namespace

// An IF in a skipped block: a block inside a skipped one is skipped whole.
inline Context::SkipStep Context::opensSkipped() {
    if (conditionals.size() >= MAX_IF_NESTING) return SkipStep::Slow;
    conditionals.push_back({false, true, false, false, current.fileId, current.line});
    return SkipStep::Stay;
}

// An ENDIF in a skipped block, as doEndif does it, which reads nothing of the line.
inline Context::SkipStep Context::closesSkipped(std::size_t ifBase) {
    if (conditionals.size() <= ifBase) return SkipStep::Slow;  // "ENDIF without IF"
    conditionals.pop_back();
    return skipping() ? SkipStep::Stay : SkipStep::Left;
}

// Inline in the skip loop: most skipped lines are done after a first word or two, and what
// they do to the blocks is a push or a pop, its checks written out here.
inline Context::SkipStep Context::skipStep(std::string_view text, std::size_t ifBase) {
    // IF or ENDIF first, unless a colon after it makes it a label: what skippedConditional
    // would find, without reading the word.
    const std::size_t start = indentationEnd(text);
    std::size_t end = 0;
    const CommonConditional common =
        start < text.size() ? commonConditionalAt(text, start, end) : CommonConditional::None;
    if (common != CommonConditional::None) {
        while (end < text.size() && isBlank(text[end])) ++end;
        if (end == text.size() || text[end] != ':') {
            return common == CommonConditional::If ? opensSkipped() : closesSkipped(ifBase);
        }
    }
    std::string_view word;
    std::size_t operand = 0;
    const Directive* d = skippedConditional(text, word, operand);
    if (d == nullptr) return SkipStep::Stay;
    if (d->opensIf) return opensSkipped();
    if (d->handler == doEndif) return closesSkipped(ifBase);
    return SkipStep::Slow;
}

// What skipStep leaves: an ELSE or ELSEIF, or a block that cannot open or close.
bool Context::handleSkippedLine(std::string_view text) {
    std::string_view word;
    std::size_t operand = 0;
    const Directive* d = skippedConditional(text, word, operand);
    if (d == nullptr) return true;
    if (d->opensIf) {
        pushConditional(false, false);
        return !fatal;
    }
    if (d->handler == doEndif) {
        if (openConditional("ENDIF") == nullptr) return false;
        popConditional();
        return skipping();
    }
    skippedDirective(*d, text, word, operand);
    return false;
}

// A skipped line handed over by the pass loop, and the lines after it.
inline void Context::skipLines() {
    Frame& f = frames[depth - 1];
    const SkipStep step = skipStep(current.text, f.ifBase);
    if (step == SkipStep::Slow) {
        handleSkippedLine(current.text);
    } else if (f.kind == FrameKind::File) {
        conditionalLines(f);
    }
}

// Each line is read and counted as nextLine reads it, without going back to the pass loop:
// the place in the buffer, the line number and the work are kept here and given back when
// the loop ends (or when a limit may be near), as the lines read, told by the bytes passed.
// Skipped lines are all read here; of assembled ones, only IF of a digit and ENDIF in their
// commonest spellings, and only while nothing else is done for a line (a listing, EQU
// replacement); any other line is left unread to the pass loop.
void Context::conditionalLines(Frame& f) {
    const std::size_t ifBase = f.ifBase;
    const bool plainAssembled =
        !options.listing && equsThisPass == 0 && recording.kind == Recording::Kind::None;
    LineReader& reader = f.reader;
    const char* next = reader.unread();
    const char* const bufferEnd = reader.unreadEnd();
    const char* counted = next;  // the lines from here on are not in the counts yet
    std::uint32_t number = f.lineNumber;
    std::uint32_t countedNumber = number;
    std::uint64_t lineWork = work;
    std::uint64_t bound = lineWorkBound;
    bool assembled = false;  // a line was, and startLine is owed
    std::string_view text;
    auto giveBack = [&] {
        reader.setUnread(next);
        f.lineNumber = number;
        bytesThisPass += static_cast<std::uint64_t>(next - counted);
        linesThisPass += number - countedNumber;
        work = lineWork;
        counted = next;
        countedNumber = number;
        if (assembled) startLine();  // what it does for the last one: IF and ENDIF emit nothing
    };
    SkipStep step = SkipStep::Stay;
    for (;;) {
        const char* newline = LineReader::lineEndIn(next, bufferEnd);
        if (newline == nullptr) break;
        const std::size_t n = static_cast<std::size_t>(newline - next);
        const char* const line = next;
        const SkippedShape shape =
            bufferEnd - line >= 16 && n < 16 ? skippedShape(line, n) : SkippedShape::Unknown;
        const bool skipped = skipping();
        if (!skipped) {  // the checks of pushConditional and openConditional: left when not met
            if (!plainAssembled) break;
            if (shape == SkippedShape::IfDigit) {
                if (conditionals.size() >= MAX_IF_NESTING) break;
            } else if (shape != SkippedShape::Endif || conditionals.size() <= ifBase) {
                break;
            }
        }
        text = std::string_view(line, n);
        next = newline + 1;
        current.text = text;
        current.line = ++number;
        lineWork += WORK_PER_BYTE * n + WORK_PER_LINE;
        if (lineWork > bound) [[unlikely]] {
            giveBack();
            if (!countLineSlow()) return;  // fatal: the pass loop ends
            bound = lineWorkBound;
        }
        if (!skipped) {
            if (shape == SkippedShape::IfDigit) {
                const bool active = line[7] != '0';
                conditionals.push_back({active, active, true, false, current.fileId, number});
            } else {
                conditionals.pop_back();
            }
            assembled = true;
            continue;
        }
        if (shape == SkippedShape::Nothing) continue;
        if (shape == SkippedShape::If || shape == SkippedShape::IfDigit) {
            step = opensSkipped();
        } else if (shape == SkippedShape::Endif) {
            step = closesSkipped(ifBase);
        } else {
            step = skipStep(text, ifBase);
        }
        if (step == SkipStep::Slow) break;
    }
    giveBack();
    if (step == SkipStep::Slow) handleSkippedLine(text);
}

void Context::skippedDirective(const Directive& d, std::string_view text, std::string_view word,
                               std::size_t operand) {
    // An ELSEIF that may be taken reads its condition as an assembled line would, with the
    // EQU names replaced.
    if (d.handler == doElseif && equsThisPass > 0 && conditionals.size() > frameIfBase() &&
        conditionals.back().parentActive && !conditionals.back().anyTaken) {
        std::string_view replaced = text.substr(0, commentStart(text));
        std::string_view rest =
            replaced.substr(operand < replaced.size() ? operand : replaced.size());
        if (!replaceEqus(rest)) return;
        Scanner r(rest);
        d.handler(*this, r, word);
        return;
    }
    Scanner s(text);
    s.setPosition(operand);
    d.handler(*this, s, word);
}

void Context::handleRecordedLine(const SourceLine& line) {
    std::string_view text = line.text.substr(0, commentStart(line.text));
    Scanner s(text);
    std::string_view second;
    std::string_view first = keyWord(s, second);
    bool isMacro = recording.kind == Recording::Kind::Macro;
    std::string_view opener = isMacro ? "MACRO" : "REPT";
    std::string_view closer = isMacro ? "ENDM" : "ENDR";
    auto is = [&](std::string_view w) {
        return equalsIgnoreCase(withoutDot(first), w) || equalsIgnoreCase(withoutDot(second), w);
    };
    if (options.listing && (expansionFrames == 0 || options.listExpansions)) {
        listing.note(address, output.size(), 0, line.text);
    }
    if (is(opener)) {
        ++recording.depth;
    } else if (is(closer)) {
        if (recording.depth == 0) {
            recording.kind = Recording::Kind::None;
            if (!isMacro) startRepeat(recording.repeatBody, recording.repeatCount);
            return;
        }
        --recording.depth;
    }
    if (isMacro) {
        recording.macro->addLine(SourceLine{text, line.fileId, line.line});
    } else {
        recording.repeatBody.add(SourceLine{text, line.fileId, line.line});
    }
}

namespace {

// Whether anything is left after the operand to check: most operands end the line.
bool textLeft(const Scanner& s) { return s.position() < s.text().size(); }

// Whether the operand follows a mnemonic without a blank ("lda#0").
bool gluedOperand(const Scanner& s) {
    char c = s.peek();
    return c != '\0' && !isBlank(c) && c != ';' && c != ':';
}

// What may follow a word that makes it a name rather than a mnemonic: a label's ':', an
// assignment's '=', an EQU (with or without its dot).
constexpr std::array<bool, 256> MAY_MAKE_A_NAME = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {':', '=', 'e', 'E', '.'}) table[c] = true;
    return table;
}();

// What may stand first in an operand after "mnemonic " for mnemonicAt to take the word as
// the mnemonic: neither a blank (more may follow) nor what may make the word a name.
constexpr std::array<bool, 256> OPERAND_FIRST = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = !MAY_MAKE_A_NAME[c] && (CHAR_CLASSES[c] & CHAR_BLANK) == 0;
    }
    return table;
}();

// The mnemonic of the three letters at p, the byte after them read with them (one load where
// the machine is little-endian).
[[gnu::always_inline]] inline const Instruction* mnemonicOfFour(const char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t four;
        std::memcpy(&four, p, sizeof four);
        return findMnemonicKey(four);
    }
    return findMnemonic(p);
}

// The word at p of a line that ends in '\n' when it is a dot and a name (the empty view
// otherwise, as for a lone dot, which may be ". dsb"); end is set after it.
[[gnu::always_inline]] inline std::string_view dotWordAt(const char* line, std::size_t p,
                                                         std::size_t& end) {
    if (line[p] != '.' || !isNameChar(line[p + 1])) return {};
    std::size_t e = p + 2;
    while (isNameChar(line[e])) ++e;
    end = e;
    return std::string_view(line + p, e - p);
}

}  // namespace

// asm6 reads "lda#0" as one word, a label; projects built with it rely on those bytes.
void Context::gluedLabel(Scanner& s, std::string_view mnemonic) {
    std::string_view t = s.text();
    std::size_t start = static_cast<std::size_t>(mnemonic.data() - t.data());
    std::size_t end = s.position();
    while (end < t.size() && !isBlank(t[end]) && t[end] != ';') ++end;
    std::string_view label = t.substr(start, end - start);
    warning(quoteSource(label) + " looks like an instruction but is taken as a label (a blank " +
            "after " + quoteSource(mnemonic) + " makes it one)");
    defineLabel(label);
    s.setPosition(end);
}

// The commonest line, "    lda operand": three letters and a blank (or the end) are read at
// once and looked up as a mnemonic, skipping the general reading of a first word. Whatever
// could make the word a label or a name being defined (':', '=', EQU after it) is left to the
// general path.
namespace {

// What plainMnemonic reads, on the bytes [word, end) of a line; operand is set to where the
// operand starts (after the blanks).
[[gnu::always_inline]] inline const Instruction* mnemonicAt(const char* word, const char* end,
                                                            const char*& operand) {
    if (end - word < 3) return nullptr;
    const char* p = word + 3;
    if (p != end) {
        if (isBlank(*p)) {
            do {
                ++p;
            } while (p != end && isBlank(*p));
            if (p != end && MAY_MAKE_A_NAME[static_cast<unsigned char>(*p)]) return nullptr;
        } else if (*p != ';') {
            return nullptr;
        }
    }
    operand = p;
    // Only letters match a mnemonic, so the lookup itself tells a word from other bytes.
    return findMnemonic(word);
}

}  // namespace

namespace {

// Whether an argument that starts an operand leaves the mnemonic before it one, as mnemonicAt
// finds: not when it is empty (what follows it decides), nor when it makes a name of it.
bool operandArgumentFits(std::string_view argument) {
    return !argument.empty() && !MAY_MAKE_A_NAME[static_cast<unsigned char>(argument.front())];
}

}  // namespace

// What mnemonicAt and indentationEnd find in a body line, from the bytes before its first use
// alone, which every expansion of the line has at the same places.
void MacroDefinition::findStatements() {
    for (CallLine& c : callLines) {
        c.statement = CallLine::Unknown;
        const char* const line = text.data() + c.offset;
        const bool hasUses = c.uses.count > 0;
        const std::size_t fixed = hasUses ? uses[c.uses.first].offset : c.length;
        const std::size_t start = indentationEnd(std::string_view(line, fixed));
        if (start >= fixed) {
            if (!hasUses) c.statement = CallLine::Empty;
            continue;  // with uses: the indentation may go on in an empty argument
        }
        if (line[start] == ';') {
            c.statement = CallLine::Empty;
            continue;
        }
        if (!hasUses && isNameStart(line[start])) {  // "label:", as fileLines finds it
            std::size_t p = start + 1;
            while (p < fixed && isNameChar(line[p])) ++p;
            std::size_t q = p;
            while (q < fixed && isBlank(line[q])) ++q;
            if (q < fixed && line[q] == ':') {
                std::size_t r = q + 1;
                while (r < fixed && isBlank(line[r])) ++r;
                if ((r == fixed || line[r] == ';') && start <= 0xFF && p - start <= 0xFF) {
                    c.statement = CallLine::Label;
                    c.operand = static_cast<std::uint8_t>(start);
                    c.nameLength = static_cast<std::uint8_t>(p - start);
                }
                continue;  // no mnemonic is followed by a colon
            }
        }
        // The three letters and the byte after them, unless the line ends after them.
        if (start + 3 > fixed || (hasUses && start + 3 == fixed)) continue;
        std::size_t p = start + 3;
        bool argument = false;
        if (p != fixed) {
            if (isBlank(line[p])) {
                do {
                    ++p;
                } while (p != fixed && isBlank(line[p]));
                if (p == fixed) {
                    argument = hasUses;
                } else if (MAY_MAKE_A_NAME[static_cast<unsigned char>(line[p])]) {
                    continue;
                }
            } else if (line[p] != ';') {
                continue;
            }
        }
        const Instruction* instruction = findMnemonic(line + start);
        // expansionLines knows which arguments fit for the first 64 parameters.
        if (instruction == nullptr || p > 0xFF || (argument && c.parameter >= 64)) continue;
        c.instruction = instruction;
        c.operand = static_cast<std::uint8_t>(p);
        c.operandIsArgument = argument;
        c.statement = !hasUses && p == c.length && instruction->has(Mode::Implied)
                          ? CallLine::Implied
                          : CallLine::Operand;
    }
}

const Instruction* Context::plainMnemonic(Scanner& s) {
    const char* const begin = s.text().data();
    const char* operand = nullptr;
    const Instruction* instruction =
        mnemonicAt(begin + s.position(), begin + s.text().size(), operand);
    if (instruction != nullptr) s.setPosition(static_cast<std::size_t>(operand - begin));
    return instruction;
}

const Instruction* Context::lookUpInstruction(std::string_view word) {
    return word.size() == 3 ? findInstruction(word) : nullptr;  // every mnemonic has three letters
}

Keyword Context::lookUpKeyword(std::string_view word) {
    Keyword k;
    // No macro is named like a directive (MACRO refuses such names), so a macro found first is
    // what the word means, and a macro call costs no directive lookup.
    if (word[0] != '.') {
        k.macro = macroIndex.find(word);
        if (k.macro != nullptr) return k;
    }
    // IF and its kin, the words of conditional code, by their own lookup: cheaper than the
    // whole table's, and it finds the same rows.
    const char c = static_cast<char>(word[0] | 0x20);
    if ((c == 'i' || c == 'e') && (k.directive = findConditional(word)) != nullptr) return k;
    k.directive = findDirective(word);
    return k;
}

void Context::listLine(const SourceLine& line, bool expanded) {
    std::uint64_t emitted = output.size() - currentOutputStart;
    if (expanded && !options.listExpansions) {
        listing.extendLast(currentOutputStart, emitted);  // the call line shows the bytes
    } else {
        listing.note(currentAddressStart, currentOutputStart, emitted, line.text);
    }
}

namespace {

std::string_view withoutComment(std::string_view text) {
    return text.substr(0, commentStart(text));
}

}  // namespace

void Context::assembleLine(const SourceLine& line) {
    if (recording.kind != Recording::Kind::None) {
        handleRecordedLine(line);
        return;
    }
    if (skipping()) {
        skipLines();
        return;
    }
    startLine();
    // The scanner ends the operand at a ';' itself; only EQU replacement must not see the
    // comment.
    std::string_view text = line.text;
    if (equsThisPass > 0) {
        text = withoutComment(text);
        if (!replaceEqus(text)) return;
    }
    const bool expanded = expansionFrames > 0;  // before this line pushes a macro call
    if (assembleLineText(text) && options.listing) listLine(line, expanded);
}

void Context::startLine() {
    lineHadError = false;
    operandStopped = false;
    currentAddressStart = address;
    currentOutputStart = output.size();
}

bool Context::assembleLineText(std::string_view text) {
    const std::size_t start = indentationEnd(text);
    if (start >= text.size() || text[start] == ';') return true;  // blank or comment, listed
    Scanner s(text);
    s.setPosition(start);
    if (const Instruction* instruction = plainMnemonic(s)) {
        instructionStatement(s, *instruction);
        return true;
    }
    return statementLine(text, start);
}

bool Context::statementLine(std::string_view text, std::size_t start) {
    Scanner s(text);
    s.setPosition(start);
    const char c = text[start];
    if (mayBeConditional(c) && conditionalStatement(s)) return true;
    LinePart part = LinePart::Continue;
    if (isNameStart(c) || c == '.') {
        part = leadingName(s);
    } else if (c == '+' || c == '-') {
        part = namelessLabel(s, text);
    } else if (c == '$') {
        part = addressAssignment(s, text);
    } else if (!s.atEnd()) {
        unexpectedAtStart(s);
        return false;
    }
    if (part == LinePart::Continue) part = statementAfterLabel(s);
    return part == LinePart::Complete;
}

// IF and its kin, the whole of conditional code, straight to their handler: the word is what
// leadingName and leadingKeyword would take it for (no macro has its name) unless what
// follows may make it a name being defined, which is left to them.
inline bool Context::conditionalStatement(Scanner& s) {
    const std::size_t at = s.position();
    const std::string_view t = s.text();
    std::size_t end = 0;
    const CommonConditional common = commonConditionalAt(t, at, end);
    std::string_view word;
    const Directive* d = nullptr;
    if (common == CommonConditional::None) {
        word = s.keywordHere();
        d = findConditional(word);
        if (d == nullptr) {
            s.setPosition(at);
            return false;
        }
        end = s.position();
    } else {
        word = t.substr(at, end - at);
        s.setPosition(end);
    }
    std::size_t p = end;
    while (p < t.size() && isBlank(t[p])) ++p;
    if (p < t.size() && MAY_MAKE_A_NAME[static_cast<unsigned char>(t[p])]) {
        s.setPosition(at);
        return false;
    }
    // The commonest two, done here as their handlers do them: ENDIF, which reads nothing of
    // its line, and "IF 0" or "IF 1" (a digit alone, then nothing or a comment).
    // The lines after them, while they are IF and ENDIF too or skipped, are read at once;
    // not when this line is to be listed, which the caller does from current.
    auto linesAfter = [&] {
        Frame& f = frames[depth - 1];
        if (!lineHadError && !fatal && !options.listing && f.kind == FrameKind::File) {
            conditionalLines(f);
        }
    };
    if (common == CommonConditional::Endif) {
        if (openConditional("ENDIF") != nullptr) popConditional();
        if (!lineHadError && textLeft(s)) expectEnd(s);
        linesAfter();
        return true;
    }
    if (common == CommonConditional::If) {
        if (p < t.size() && isDigit(t[p])) {
            std::size_t q = p + 1;
            while (q < t.size() && isBlank(t[q])) ++q;
            if (q == t.size() || t[q] == ';') {
                pushConditional(t[p] != '0', true);
                linesAfter();
                return true;
            }
        }
        doIf(*this, s, word);
    } else {
        d->handler(*this, s, word);
    }
    if (!lineHadError && textLeft(s)) expectEnd(s);
    return true;
}

void Context::unexpectedAtStart(const Scanner& s) {
    definiteError("unexpected " + quoteSource(s.upcoming()) + " at the start of the line");
}

Context::LinePart Context::leadingName(Scanner& s) {
    std::string_view word = s.keywordHere();  // the caller found it at the cursor
    std::size_t afterWord = s.position();
    s.skipBlanks();
    const std::size_t afterBlanks = s.position();
    if (s.peek() == ':') {  // blanks may stand before the colon: "loop :"
        s.advance();
        return labelWithColon(word);
    }
    bool assignment = s.peek() == '=' && s.peekAt(1) != '=';
    bool equ = false;
    if (assignment) {
        s.advance();
    } else if (s.peek() == 'e' || s.peek() == 'E' || s.peek() == '.') {
        equ = s.acceptDirective("EQU");
    }
    if (assignment || equ)
        return definition(s, word, assignment ? assignmentDirective() : equDirective());
    s.setPosition(afterWord);
    return leadingKeyword(s, word, afterBlanks);
}

Context::LinePart Context::labelWithColon(std::string_view word) {
    if (word[0] == '.') {
        definiteError("a label cannot start with '.': " + quoteSource(word));
        return LinePart::Failed;
    }
    defineLabel(word);
    return LinePart::Continue;
}

Context::LinePart Context::definition(Scanner& s, std::string_view name,
                                      const Directive& directive) {
    if (name[0] == '.') {
        definiteError("a name cannot start with '.': " + quoteSource(name));
        return LinePart::Failed;
    }
    directive.handler(*this, s, name);
    if (!lineHadError && textLeft(s)) expectEnd(s);
    return LinePart::Complete;
}

Context::LinePart Context::leadingKeyword(Scanner& s, std::string_view word,
                                          std::size_t afterBlanks) {
    if (const Instruction* instruction = lookUpInstruction(word)) {
        if (gluedOperand(s)) {
            gluedLabel(s, word);
            return LinePart::Continue;
        }
        s.setPosition(afterBlanks);  // the operand reader would skip them again
        instructionStatement(s, *instruction);
        return LinePart::Complete;
    }
    Keyword k = lookUpKeyword(word);
    if (k.directive != nullptr || (k.macro != nullptr && k.macro->definedPass == pass)) {
        statement(s, word, k);
        return LinePart::Complete;
    }
    if (word[0] == '.') {
        definiteError("unknown directive " + quoteSource(word));
        return LinePart::Failed;
    }
    defineLabel(word);  // a label without a colon
    return LinePart::Continue;
}

Context::LinePart Context::namelessLabel(Scanner& s, std::string_view text) {
    const char c = s.peek();
    std::size_t start = s.position();
    while (s.peek() == c) s.advance();
    if (isNameStart(s.peek()) && s.peek() != '@') {
        while (isNameChar(s.peek())) s.advance();
    }
    std::string_view spelling = text.substr(start, s.position() - start);
    if (s.peek() == ':') s.advance();
    if (s.peek() != '\0' && !isBlank(s.peek()) && s.peek() != ';') {
        definiteError("malformed line: " + quoteSource(withoutComment(text.substr(start))));
        return LinePart::Failed;
    }
    namelessLabels.define(spelling, static_cast<std::int32_t>(address));
    return LinePart::Continue;
}

// "$ = address", the same as BASE.
Context::LinePart Context::addressAssignment(Scanner& s, std::string_view text) {
    s.advance();
    if (s.accept('=') && s.peek() != '=') {
        findDirective("BASE")->handler(*this, s, "BASE");
        if (!lineHadError && textLeft(s)) expectEnd(s);
    } else {
        definiteError("malformed line: " + quoteSource(withoutComment(text)));
    }
    return LinePart::Complete;  // listed even when malformed
}

Context::LinePart Context::statementAfterLabel(Scanner& s) {
    if (!textLeft(s) || s.atEnd()) return LinePart::Complete;  // a label alone (or a comment)
    std::size_t at = s.position();
    std::string_view word = s.keyword();
    if (word.empty()) {
        s.setPosition(at);
        definiteError("expected an instruction or directive, found " + quoteSource(s.upcoming()));
        return LinePart::Failed;
    }
    if (const Instruction* instruction = lookUpInstruction(word)) {
        instructionStatement(s, *instruction);
    } else {
        statement(s, word, lookUpKeyword(word));
    }
    return LinePart::Complete;
}

inline void Context::instructionStatement(Scanner& s, const Instruction& instruction) {
    // A mnemonic that ends the line ("    rts") and has an implied mode is that one byte: there
    // is no operand to read, and the encoder's call is spared for a fifth of the instructions.
    if (s.position() == s.text().size() && instruction.has(Mode::Implied)) {
        emitByte(instruction.opcode(Mode::Implied));
        return;
    }
    encodeInstruction(*this, instruction, s);
    // The operand was read whole unless its parse failed, whatever its value.
    if (!operandStopped && textLeft(s)) expectEnd(s);
}

void Context::statement(Scanner& s, std::string_view word, const Keyword& k) {
    if (k.directive != nullptr) {
        k.directive->handler(*this, s, word);
    } else if (k.macro != nullptr) {
        if (k.macro->definedPass != pass) {
            definiteError("macro " + quoteSource(word) + " is used before its definition");
            return;
        }
        callMacro(*k.macro, s);
        return;
    } else {
        definiteError("unknown instruction or directive " + quoteSource(word));
        return;
    }
    if (!lineHadError && textLeft(s)) expectEnd(s);
}

// Each line is read and counted as nextLine reads it, its place in the buffer and its work kept
// here in registers (as conditionalLines keeps them), and given back before any code that may
// look at them runs: the statement of a line the loop does not know, and countLineSlow. Blank
// lines and implied instructions are done here at once. Instructions with an operand, labels
// alone (named or nameless) and "name = value" are assembled here as leadingName and the
// instruction statement would assemble them, since none of them reads the place or the work
// or changes what the loop checks (only an error can end the pass); any other line goes to
// statementLine, after which the loop goes on only while nothing it left to the pass loop has
// begun.
bool Context::fileLines(Frame& f) {
    LineReader& reader = f.reader;
    const std::size_t frameDepth = depth;
    const char* next = reader.unread();
    const char* bufferEnd = reader.unreadEnd();
    const char* const first = next;  // of the lines read here
    const char* counted = next;      // the lines from here on are not in the counts yet
    std::uint32_t countedNumber = f.lineNumber;
    // The work the lines may add before countLineSlow is owed (below 0 once it is): one
    // register for the work and its bound, which stays in lineWorkBound.
    std::int64_t workLeft = static_cast<std::int64_t>(lineWorkBound - work);
    // The line that current and startLine were last given; the lines after it were passed
    // over here (blank lines and implied instructions), which only the last of them may need.
    std::uint32_t begunNumber = f.lineNumber;
    // current keeps the file of the lines read here, and its own when none is (since the
    // last expansion read here).
    std::uint32_t firstNumber = f.lineNumber;
    std::uint32_t fileBefore = current.fileId;
    current.fileId = f.fileId;
    auto giveBack = [&] {
        reader.setUnread(next);
        bytesThisPass += static_cast<std::uint64_t>(next - counted);
        linesThisPass += f.lineNumber - countedNumber;
        counted = next;
        countedNumber = f.lineNumber;
        work = lineWorkBound - static_cast<std::uint64_t>(workLeft);
    };
    // What nextLine and startLine do for a line assembled here.
    // (Not currentOutputStart, which only the listing reads: no listing is made while the
    // lines are read here.)
    auto beginLine = [&](std::string_view text) {
        current.text = text;
        current.line = f.lineNumber;
        begunNumber = f.lineNumber;
        lineHadError = false;
        operandStopped = false;
        currentAddressStart = address;
    };
    // Whether the errors of the line end the pass; only a line with an error can.
    auto endsPass = [&] {
        return lineHadError && (fatal || diagnostics.definiteCount() >= MAX_REPORTED_ERRORS);
    };
    // Whether only blanks and a comment follow p, up to the line's '\n'.
    auto restIsEmpty = [](const char* p) {
        while (isBlank(*p)) ++p;
        return *p == '\n' || *p == ';';
    };
    // A directive written with its dot ("    .db 1", "name: .db 1", "name .dsb 1"), found as
    // statementLine finds it: its handler is called at once, after the label (empty when
    // none) is defined; end is where the directive's word ends.
    auto directiveStatement = [&](std::string_view text, std::string_view label, const Directive& d,
                                  std::string_view word, std::size_t end) {
        giveBack();
        beginLine(text);
        if (!label.empty()) defineLabel(label);
        Scanner s(text);
        s.setPosition(end);
        d.handler(*this, s, word);
        if (!lineHadError && textLeft(s)) expectEnd(s);
    };
    // The loop goes on from where the reader was left, its lines counted up to there.
    auto resumeFromReader = [&] {
        next = reader.unread();
        bufferEnd = reader.unreadEnd();
        counted = next;
        countedNumber = f.lineNumber;
        begunNumber = f.lineNumber;
    };
    // After a statement the loop gave back its place for: whether the loop is left, and the
    // pass goes on (the loop goes on only while nothing it left to the pass loop has begun).
    enum class Leave { No, Continuing, Ending };
    auto afterStatement = [&] {
        if (endsPass()) return Leave::Ending;
        if (depth != frameDepth || !plainLines()) return Leave::Continuing;
        // IF and ENDIF read the lines after them themselves (and leave begunNumber so).
        if (reader.unread() != next) resumeFromReader();
        workLeft = static_cast<std::int64_t>(lineWorkBound - work);
        return Leave::No;
    };
    for (;;) {
        const char* newline = LineReader::lineEndIn(next, bufferEnd);
        if (newline == nullptr) break;
        const char* const line = next;
        const std::size_t n = static_cast<std::size_t>(newline - line);
        const std::string_view text(line, n);
        next = newline + 1;
        ++f.lineNumber;
        workLeft -= static_cast<std::int64_t>(WORK_PER_BYTE * n + WORK_PER_LINE);
        if (workLeft < 0) [[unlikely]] {
            giveBack();
            beginLine(text);
            if (!countLineSlow()) return false;  // fatal
            workLeft = static_cast<std::int64_t>(lineWorkBound - work);
        }
        // "    lda operand", the commonest line: four spaces, the mnemonic, one space and a
        // byte that starts the operand, told from fixed places; for such a line mnemonicAt
        // would find what findMnemonic finds (a mnemonic has only letters, so no other bytes
        // match one), and the statement starts after the spaces.
        // Any other word there that starts a statement is no mnemonic.
        std::size_t start = 4;
        bool unread = true;  // the line's indentation and mnemonic are still to be found
        if (n > 8 && fourSpacesAt(line) && line[7] == ' ' &&
            OPERAND_FIRST[static_cast<unsigned char>(line[8])]) {
            if (const Instruction* instruction = mnemonicOfFour(line + 4)) {
                beginLine(text);
                Scanner s(text);
                s.setPosition(8);
                instructionStatement(s, *instruction);
                if (endsPass()) break;
                continue;
            }
            unread = isBlank(line[4]) || line[4] == ';';
        }
        if (unread) {
            // "    inx", the commonest implied line: the mnemonic's letters are all the line
            // has after the indentation (the byte after them is the line's '\n').
            if (n == 7 && fourSpacesAt(line)) {
                const Instruction* instruction = mnemonicOfFour(line + 4);
                if (instruction != nullptr && instruction->has(Mode::Implied) && !inEnum &&
                    output.fitsInRoom(1)) {
                    *output.extendInRoom(1) = instruction->opcode(Mode::Implied);
                    ++address;
                    continue;
                }
            }
            start = indentationEnd(text);
            if (start >= n || line[start] == ';') continue;  // blank or a comment
        }
        // The line's '\n' (at n) ends each scan of it here: it is no name byte, no blank, no
        // ':' and no '='.
        const char c = line[start];
        if (isNameStart(c)) {
            const char* wordEnd = line + start + 1;
            while (isNameChar(*wordEnd)) ++wordEnd;
            const std::string_view word(line + start,
                                        static_cast<std::size_t>(wordEnd - (line + start)));
            // Only a word of three letters is a mnemonic (of the bytes mnemonicAt reads, the
            // first three are letters and the fourth no name byte).
            const char* operand = nullptr;
            const Instruction* instruction =
                unread && word.size() == 3 ? mnemonicAt(line + start, newline, operand) : nullptr;
            if (instruction != nullptr) {
                if (operand == newline && instruction->has(Mode::Implied) && !inEnum &&
                    output.fitsInRoom(1)) {
                    *output.extendInRoom(1) = instruction->opcode(Mode::Implied);
                    ++address;
                    continue;
                }
                beginLine(text);
                Scanner s(text);
                s.setPosition(static_cast<std::size_t>(operand - line));
                instructionStatement(s, *instruction);
                if (endsPass()) break;
                continue;
            }
            const char* after = wordEnd;
            while (isBlank(*after)) ++after;
            std::size_t p = static_cast<std::size_t>(after - line);
            if (line[p] == ':') {
                if (restIsEmpty(line + p + 1)) {
                    beginLine(text);
                    defineLabel(word);
                    if (endsPass()) break;
                    continue;
                }
                // After "label:", any directive: what statementAfterLabel looks up.
                std::size_t q = p + 1;
                while (isBlank(line[q])) ++q;
                std::size_t end = 0;
                const std::string_view name = dotWordAt(line, q, end);
                const Directive* d = name.empty() ? nullptr : findDirective(name);
                if (d != nullptr) {
                    directiveStatement(text, word, *d, name, end);
                    if (const Leave leave = afterStatement(); leave != Leave::No) {
                        return leave == Leave::Continuing;
                    }
                    continue;
                }
            }
            if (line[p] == '=' && line[p + 1] != '=') {
                beginLine(text);
                Scanner s(text);
                s.setPosition(p + 1);
                definition(s, word, assignmentDirective());
                if (endsPass()) break;
                continue;
            }
            // A macro call, by one lookup of its name: what statementLine finds for it unless
            // the word is a mnemonic or what follows makes it a label or a definition (EQU).
            if (p == n || (line[p] != ':' && line[p] != 'e' && line[p] != 'E' && line[p] != '.')) {
                MacroDefinition* macro = macroIndex.find(word);
                if (macro != nullptr && macro->definedPass == pass &&
                    (word.size() != 3 || findInstruction(word) == nullptr)) {
                    giveBack();
                    beginLine(text);
                    Scanner s(text);
                    s.setPosition(start + word.size());
                    callMacro(*macro, s, false);
                    if (endsPass()) return false;
                    // The expansion is read at once, its lines made as they are read (here
                    // plainLines holds, as it did when this loop began), and when it ends the
                    // file's lines go on here, as a new fileLines would read them after it.
                    if (depth != frameDepth + 1) return true;
                    const ExpansionEnd end = expansionLines(frames[depth - 1]);
                    if (end != ExpansionEnd::Closed) return end == ExpansionEnd::Left;
                    resumeFromReader();
                    firstNumber = f.lineNumber;
                    fileBefore = current.fileId;
                    current.fileId = f.fileId;
                    workLeft = static_cast<std::int64_t>(lineWorkBound - work);
                    continue;
                }
            }
            // "label .dsb 1": a word that is no mnemonic, macro or directive is a label, and
            // a directive may follow it, EQU excepted.
            if (line[p] == '.' && (word.size() != 3 || findInstruction(word) == nullptr) &&
                macroIndex.find(word) == nullptr && findDirective(word) == nullptr) {
                std::size_t end = 0;
                const std::string_view name = dotWordAt(line, p, end);
                const Directive* d = name.empty() ? nullptr : findDirective(name);
                if (d != nullptr && d != &equDirective()) {
                    directiveStatement(text, word, *d, name, end);
                    if (const Leave leave = afterStatement(); leave != Leave::No) {
                        return leave == Leave::Continuing;
                    }
                    continue;
                }
            }
        } else if (c == '.') {
            // Not IF or its kin, whose lines conditionalStatement reads, nor a word that what
            // follows may make a name being defined (which is an error).
            std::size_t end = 0;
            const std::string_view name = dotWordAt(line, start, end);
            std::size_t q = end;
            while (!name.empty() && isBlank(line[q])) ++q;
            const Directive* d =
                name.empty() || MAY_MAKE_A_NAME[static_cast<unsigned char>(line[q])]
                    ? nullptr
                    : findDirective(name);
            if (d != nullptr && !d->conditional) {
                directiveStatement(text, {}, *d, name, end);
                if (const Leave leave = afterStatement(); leave != Leave::No) {
                    return leave == Leave::Continuing;
                }
                continue;
            }
        } else if (c == '+' || c == '-') {
            std::size_t p = start + 1;
            while (line[p] == c) ++p;
            if (isNameStart(line[p]) && line[p] != '@') {
                while (isNameChar(line[p])) ++p;
            }
            const std::string_view spelling(line + start, p - start);
            if (line[p] == ':') ++p;
            if (restIsEmpty(line + p)) {
                beginLine(text);
                namelessLabels.define(spelling, static_cast<std::int32_t>(address));
                continue;
            }
        }
        giveBack();
        beginLine(text);
        statementLine(text, start);
        if (const Leave leave = afterStatement(); leave != Leave::No) {
            return leave == Leave::Continuing;
        }
    }
    giveBack();
    if (endsPass()) return false;
    if (f.lineNumber == firstNumber) current.fileId = fileBefore;
    if (begunNumber != f.lineNumber) {  // what nextLine and startLine would have left
        const char* end = next - 1;
        const char* line = end;
        while (line != first && line[-1] != '\n') --line;
        const std::string_view text(line, static_cast<std::size_t>(end - line));
        const std::size_t start = indentationEnd(text);
        const int emitted = start >= text.size() || text[start] == ';' ? 0 : 1;
        current = SourceLine{text, f.fileId, f.lineNumber};
        lineHadError = false;
        operandStopped = false;
        currentAddressStart = address - emitted;
        currentOutputStart = output.size() - static_cast<std::size_t>(emitted);
    }
    return true;
}

// Each line is read, counted and assembled as nextLine and assembleLine do it, while nothing
// else is asked of a line; after a line the loop does not know (given to statementLine) it
// goes on only while nothing it left to the pass loop has begun. At the end the frame is
// closed as nextLineFromStack closes it, unless that has more to do (blocks left open, lines
// still to be made, the errors at their most).
Context::ExpansionEnd Context::expansionLines(Frame& f) {
    const std::size_t frameDepth = depth;
    const MacroDefinition& m = *f.macro;
    const MacroDefinition::CallLine* const calls = m.callLines.data();
    const MacroDefinition::CallLine* const end = calls + m.lineCount;
    // The lines are made here as they are read (those of a body without parameters are its
    // own), and when the loop leaves before the end the rest are made for the pass loop; an
    // expansion too large to be made at the call is left to it whole.
    const bool owed = f.linesOwed;
    if ((!owed && f.readyCount != m.lineCount) || !plainLines()) {
        if (owed) makeExpansionLines(f, f.next, f.expanded.data());
        return ExpansionEnd::Left;
    }
    const char* const body = m.text.data();
    const MacroDefinition::Use* const uses = m.uses.data();
    const std::string_view* const arguments = f.arguments.data();
    const auto single =
        f.shortArguments ? MacroDefinition::CallLine::Single : MacroDefinition::CallLine::Plain;
    // The parameters (the first 64) whose argument may start an operand.
    std::uint64_t fitting = 0;
    for (std::size_t p = 0; p < m.parameterCount && p < 64; ++p) {
        if (operandArgumentFits(arguments[p])) fitting |= std::uint64_t{1} << p;
    }
    char* out = f.expanded.data();
    const MacroDefinition::CallLine* c = calls + f.next;
    auto leave = [&](ExpansionEnd result) {
        f.next = static_cast<std::size_t>(c - calls);
        if (owed) makeExpansionLines(f, f.next, out);
        return result;
    };
    // Leaves after the line c, which ended the pass.
    auto endAfterLine = [&] {
        ++c;
        return leave(ExpansionEnd::Ended);
    };
    // Only a line with an error can end the pass.
    auto endsPass = [&] {
        return lineHadError && (fatal || diagnostics.definiteCount() >= MAX_REPORTED_ERRORS);
    };
    for (; c != end; ++c) {
        const std::string_view text =
            MacroDefinition::makeLine(body, uses, *c, arguments, single, out);
        current = SourceLine{text, c->fileId, c->line};
        if (!countLine(text.size())) return endAfterLine();  // fatal
        startLine();
        // What the body line tells of the statement, without reading it (the commonest first).
        if (c->statement == MacroDefinition::CallLine::Operand) {
            if (!c->operandIsArgument || ((fitting >> c->parameter) & 1) != 0) {
                Scanner s(text);
                s.setPosition(c->operand);
                instructionStatement(s, *c->instruction);
                if (endsPass()) return endAfterLine();
                continue;
            }
        } else if (c->statement == MacroDefinition::CallLine::Implied) {
            emitByte(c->instruction->opcode(Mode::Implied));
            continue;
        } else if (c->statement == MacroDefinition::CallLine::Empty) {
            continue;
        } else if (c->statement == MacroDefinition::CallLine::Label) {
            defineLabel(text.substr(c->operand, c->nameLength));
            if (endsPass()) return endAfterLine();
            continue;
        }
        const std::size_t start = indentationEnd(text);
        if (start >= text.size() || text[start] == ';') continue;  // blank or a comment
        const char* const line = text.data();
        const char* operand = nullptr;
        if (const Instruction* instruction =
                mnemonicAt(line + start, line + text.size(), operand)) {
            Scanner s(text);
            s.setPosition(static_cast<std::size_t>(operand - line));
            instructionStatement(s, *instruction);
            if (endsPass()) return endAfterLine();
            continue;
        }
        f.next = static_cast<std::size_t>(c + 1 - calls);  // what the statement may push above it
        statementLine(text, start);
        if (endsPass() || depth != frameDepth || !plainLines()) {
            ++c;
            return leave(endsPass() ? ExpansionEnd::Ended : ExpansionEnd::Left);
        }
    }
    f.next = m.lineCount;
    if (owed) {
        f.readyCount = m.lineCount;
        f.linesOwed = false;
    }
    if (leftBlocksOpen(f) || diagnostics.definiteCount() >= MAX_REPORTED_ERRORS) {
        return ExpansionEnd::Left;
    }
    endFrame(f);
    --depth;
    return ExpansionEnd::Closed;
}

}  // namespace asm6
