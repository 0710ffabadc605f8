#include "source_stack.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "assembly_limits.h"
#include "context.h"
#include "path_text.h"
#include "text_substitution.h"

namespace asm6 {

void RecordedBlock::clear() {
    text_.clear();
    lines_.clear();
}

void RecordedBlock::add(const SourceLine& line) {
    lines_.push_back(
        {text_.size(), static_cast<std::uint32_t>(line.text.size()), line.fileId, line.line});
    text_.append(line.text);
}

SourceLine RecordedBlock::line(std::size_t i) const {
    const Entry& e = lines_[i];
    return SourceLine{std::string_view(text_.data() + e.offset, e.length), e.fileId, e.line};
}

void MacroDefinition::clear() {
    parameters.clear();
    body.clear();
    uses.clear();
    lineUses.clear();
    prepared = false;
}

void MacroDefinition::prepareCalls() {
    const std::string_view all = body.text();
    text.assign(all);
    text.append(COPY_SLACK, ' ');
    const std::size_t n = body.size();
    lineCount = static_cast<std::uint32_t>(n);
    parameterCount = static_cast<std::uint32_t>(parameters.size());
    callLines.resize(n);
    lines.resize(n);
    usesOf.assign(parameters.size(), 0);
    anyUses = !uses.empty();
    expandedBytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const SourceLine line = body.line(i);
        const auto offset = static_cast<std::uint32_t>(line.text.data() - all.data());
        const auto length = static_cast<std::uint32_t>(line.text.size());
        CallLine& c = callLines[i];
        c = CallLine{};
        c.offset = offset;
        c.length = length;
        c.fileId = line.fileId;
        c.line = line.line;
        c.uses = lineUses[i];
        c.kind = CallLine::Plain;
        if (lineUses[i].count > 0) {
            c.kind = CallLine::Other;
            c.parameter = uses[lineUses[i].first].parameter;
        }
        if (lineUses[i].count == 1) {
            const Use& use = uses[lineUses[i].first];
            const std::size_t tail = length - use.offset - use.length;
            if (use.offset <= 16 && tail <= 16) {
                c.kind = CallLine::Single;
                c.head = static_cast<std::uint8_t>(use.offset);
                c.tail = static_cast<std::uint8_t>(tail);
                c.parameter = use.parameter;
            }
        }
        lines[i] =
            SourceLine{std::string_view(text.data() + offset, length), line.fileId, line.line};
        if (lineUses[i].count == 0) continue;
        expandedBytes += length;
        for (std::uint32_t k = lineUses[i].first; k < lineUses[i].first + lineUses[i].count; ++k) {
            expandedBytes -= uses[k].length;
            ++usesOf[uses[k].parameter];
        }
    }
    findStatements();
    prepared = true;
}

void MacroDefinition::addLine(const SourceLine& line) {
    LineUses lu{static_cast<std::uint32_t>(uses.size()), 0};
    if (!parameters.empty()) {
        forEachName(line.text, [&](std::size_t start, std::size_t end) {
            std::string_view name = line.text.substr(start, end - start);
            for (std::size_t i = 0; i < parameters.size(); ++i) {
                if (parameters[i] == name) {  // the first of a name written twice
                    uses.push_back({static_cast<std::uint32_t>(start),
                                    static_cast<std::uint32_t>(end - start),
                                    static_cast<std::uint32_t>(i)});
                    ++lu.count;
                    break;
                }
            }
            return true;
        });
    }
    lineUses.push_back(lu);
    body.add(line);
    prepared = false;
}

void Context::makeFrame() { frames.emplace_back(); }

// Ends what was opened in the frame's text and not closed there: an IF, or a MACRO or REPT
// body still being copied (which would otherwise swallow every later repetition).
void Context::closeBlocks(const Frame& frame) {
    if (!leftBlocksOpen(frame)) return;
    while (conditionals.size() > frame.ifBase) {
        const Conditional& c = conditionals.back();
        addErrorAt(SourceLine{{}, c.fileId, c.line}, "IF without ENDIF");
        conditionals.pop_back();
    }
    if (recording.kind != Recording::Kind::None && recording.frame == depth - 1) {
        addErrorAt(recording.where, recording.kind == Recording::Kind::Macro ? "MACRO without ENDM"
                                                                             : "REPT without ENDR");
        recording.kind = Recording::Kind::None;
    }
}

void Context::endFrame(Frame& frame) {
    if (leftBlocksOpen(frame)) closeBlocks(frame);
    if (frame.kind != FrameKind::File) {
        --expansionFrames;
        emptyScopeFrames -= !frame.scopeHasSymbols;
    }
}

void Context::countScopeFromEarlierPass(Frame& frame) {
    if (!symbols.mayHave(frame.scope)) return;
    frame.scopeHasSymbols = true;
    --emptyScopeFrames;
}

bool Context::openSource(Frame& frame, std::uint32_t fileId) {
    const SourceFile& file = files.get(fileId);
    if (file.inMemory) {
        frame.reader.openText(file.text);
        return true;
    }
    return frame.reader.openFile(file.path, file.status.size);
}

bool Context::countLineSlow() {
    if (bytesThisPass > MAX_SOURCE_BYTES_PER_PASS) {
        fatalError("more than 1 GiB of source text in one pass (macro and REPT lines counted)");
        return false;
    }
    if (!tooMuchWork()) return false;
    if (linesThisPass > MAX_LINES_PER_PASS) {
        fatalError("more than 10000000 lines in one pass (macro and REPT lines counted)");
        return false;
    }
    static_assert(WORK_PER_BYTE >= 2 && WORK_PER_LINE >= 2);  // a line adds twice its bytes
    lineWorkBound = std::min({workLimit, work + 2 * (MAX_SOURCE_BYTES_PER_PASS - bytesThisPass),
                              work + WORK_PER_LINE * (MAX_LINES_PER_PASS - linesThisPass)});
    return true;
}

bool Context::nextLineFromStack() {
    while (depth > 0 && !fatal) {
        Frame& f = frames[depth - 1];
        if (f.kind == FrameKind::File) {
            if (f.reader.next(current.text)) {
                current.fileId = f.fileId;
                current.line = ++f.lineNumber;
                return countLine(current.text.size());
            }
            if (f.reader.failed()) {
                current = SourceLine{{}, f.fileId, f.lineNumber};
                definiteError("read error in " + quoteSource(files.displayName(f.fileId)));
            }
        } else if (f.next < f.readyCount) {
            current = f.readyLines[f.next++];
            return countLine(current.text.size());
        } else if (f.kind == FrameKind::Macro) {
            const MacroDefinition& m = *f.macro;
            if (f.next < m.body.size()) {  // an expansion too large to make at the call
                current = m.body.line(f.next);
                MacroDefinition::LineUses lu = m.lineUses[f.next++];
                if (lu.count > 0 && !expandParameters(f, lu)) return false;
                return countLine(current.text.size());
            }
        } else {
            if (f.remaining > 0) {
                if (leftBlocksOpen(f)) closeBlocks(f);
                --f.remaining;
                f.next = 0;
                renewScope(f);
                if (++linesThisPass > MAX_LINES_PER_PASS || !addWork(WORK_PER_LINE)) {
                    if (fatal) return false;
                    fatalError(
                        "more than 10000000 lines in one pass (macro and REPT lines counted)");
                    return false;
                }
                continue;
            }
        }
        endFrame(f);
        if (f.kind == FrameKind::File) f.reader.close();  // an expansion has no file open
        --depth;
        // The file lines after a macro call or an INCLUDE go to fileLines at once, as the pass
        // loop would send them after this line; not when the errors of the blocks closed above
        // end the pass after the next line.
        if (depth > 0 && plainFileLines() && diagnostics.definiteCount() < MAX_REPORTED_ERRORS &&
            !fileLines(frames[depth - 1])) {
            return false;
        }
    }
    return false;
}

namespace {

// Copies the pieces of an expanded line, most of them a few bytes long: up to 16 bytes by two
// fixed-size copies that may overlap (no call, no loop), longer ones by memcpy.
[[gnu::always_inline]] inline void copyPiece(char* to, const char* from, std::size_t length) {
    if (length >= 8) {
        if (length > 16) {
            std::memcpy(to, from, length);
            return;
        }
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else if (length > 0) {
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

}  // namespace

bool Context::expandParameters(Frame& f, MacroDefinition::LineUses lu) {
    const MacroDefinition& m = *f.macro;
    const std::string_view text = current.text;
    const MacroDefinition::Use* const uses = m.uses.data() + lu.first;
    // callMacro gave every parameter an argument, empty where the call has none.
    auto argument = [&](std::uint32_t parameter) { return f.arguments[parameter]; };
    std::size_t total = text.size() + argument(uses[0].parameter).size() - uses[0].length;
    for (std::uint32_t i = 1; i < lu.count; ++i) {  // lines with a parameter: most have one
        total += argument(uses[i].parameter).size() - uses[i].length;
    }
    if (total > text.size() + f.argumentLength + MAX_EXPANDED_LINE_BYTES) {
        fatalError("line too long after replacing the macro parameters");
        return false;
    }
    // The buffer only grows, and the pieces are copied straight into it: no append checks
    // its room piece by piece.
    if (f.expanded.size() < total) f.expanded.resize(total);
    char* const out = f.expanded.data();
    std::size_t written = 0;
    std::size_t copiedTo = 0;
    auto put = [&](const char* from, std::size_t length) {
        copyPiece(out + written, from, length);
        written += length;
    };
    for (std::uint32_t i = 0; i < lu.count; ++i) {
        const MacroDefinition::Use& use = uses[i];
        put(text.data() + copiedTo, use.offset - copiedTo);
        std::string_view arg = argument(use.parameter);
        put(arg.data(), arg.size());
        copiedTo = use.offset + use.length;
    }
    put(text.data() + copiedTo, text.size() - copiedTo);
    current.text = std::string_view(out, total);
    return true;
}

void Context::includeFile(std::string_view name) {
    if (depth > MAX_NESTING) {
        fatalError("INCLUDE nested deeper than 64");
        return;
    }
    std::string cleaned(name);
    for (char& c : cleaned) {
        if (c == '\\') c = '/';
    }
    std::string full, shown;
    locateFile(cleaned, full, shown);
    std::uint32_t id = 0;
    LoadResult r = files.loadSource(full, shown, id);
    if (r.status != LoadStatus::Ok) {
        definiteError(loadFailureMessage(cleaned, r));
        return;
    }
    for (std::size_t i = 0; i < depth; ++i) {
        if (frames[i].kind == FrameKind::File && frames[i].fileId == id) {
            fatalError("include cycle: " + quoteSource(cleaned) + " is already being assembled");
            return;
        }
    }
    Frame& f = pushFrame(FrameKind::File);
    f.fileId = id;
    f.lineNumber = 0;
    if (!openSource(f, id)) {
        --depth;
        definiteError("cannot read " + quoteSource(cleaned));
    }
}

namespace {

// One character of an argument list for the two splitters below: a parenthesis nests or
// closes, and true for a comma that ends an argument (one outside parentheses).
[[gnu::always_inline]] inline bool endsArgument(char c, int& parens) {
    if (c == '(') {
        ++parens;
    } else if (c == ')') {
        if (parens > 0) --parens;
    } else if (c == ',') {
        return parens == 0;
    }
    return false;
}

// One argument, blanks trimmed from both ends.
[[gnu::always_inline]] inline void addArgument(std::vector<std::string_view>& out, const char* from,
                                               const char* to) {
    while (from != to && isBlank(*from)) ++from;
    while (to != from && isBlank(to[-1])) --to;
    out.emplace_back(from, static_cast<std::size_t>(to - from));
}

// Splits arguments at the commas outside parentheses and quotes, each trimmed of blanks; no
// arguments at all when the text is empty.
void splitArguments(std::string_view text, std::vector<std::string_view>& out) {
    out.clear();
    if (text.empty()) return;
    auto add = [&](std::size_t from, std::size_t to) {
        addArgument(out, text.data() + from, text.data() + to);
    };
    const std::size_t n = text.size();
    std::size_t start = 0;
    int parens = 0;
    for (std::size_t p = 0; p < n; ++p) {
        const char c = text[p];
        switch (c) {
            case '"':
            case '\'': {
                std::size_t q = p + 1;
                while (q < n && text[q] != c) q += (text[q] == '\\') ? 2 : 1;
                p = (q < n ? q + 1 : n) - 1;  // an open quote runs to the end
                break;
            }
            default:
                if (endsArgument(c, parens)) {
                    add(start, p);
                    start = p + 1;
                }
                break;
        }
    }
    add(start, n);  // the end closes the last argument, inside parentheses or not
}

// The characters that end or nest an argument, or stop the plain reading of them.
constexpr std::array<bool, 256> ARGUMENT_SPECIAL = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {';', '"', '\'', '(', ')', ','}) t[c] = true;
    return t;
}();

// The arguments of a call whose text holds no quote and no ';' (nearly every call), split in
// the one pass that finds there is none; false, with out left unfinished, for any other text.
// Each argument is a view into t, which the caller moves to the copy it keeps.
[[gnu::always_inline]] inline bool splitPlainArguments(std::string_view t,
                                                       std::vector<std::string_view>& out,
                                                       std::string_view& all) {
    out.clear();
    const char* p = t.data();
    const char* end = p + t.size();
    while (p != end && isBlank(*p)) ++p;
    const char* const first = p;
    const char* start = p;  // of the current argument
    int parens = 0;
    for (; p != end; ++p) {
        if (!ARGUMENT_SPECIAL[static_cast<unsigned char>(*p)]) continue;
        switch (*p) {
            case ';':
            case '"':
            case '\'':
                return false;
            default:
                if (endsArgument(*p, parens)) {
                    addArgument(out, start, p);
                    start = p + 1;
                }
                break;
        }
    }
    const char* last = end;
    while (last != first && isBlank(last[-1])) --last;
    all = std::string_view(first, static_cast<std::size_t>(last - first));
    if (first != last) addArgument(out, start, last);  // the end closes the last argument
    return true;
}

// The arguments of the n bytes at kept (with 16 bytes readable past them) when they hold no
// quote, ';' or parenthesis and n is below 64 (nearly every call): split at the commas and
// trimmed of blanks as splitPlainArguments does it, from masks of the bytes made 16 at a time;
// length is that of the text from the first argument's start to the last one's end. False,
// with nothing done, for any other text.
bool splitCommaArguments(const char* kept, std::size_t n, std::vector<std::string_view>& out,
                         std::size_t& length) {
#if defined(__SSE2__) && defined(__GNUC__)
    if (n >= 64) return false;
    using Bytes = char __attribute__((vector_size(16)));
    auto bits = [](auto same) {  // a bit for each byte where the compare holds
        Bytes v;
        std::memcpy(&v, &same, sizeof v);
        return static_cast<std::uint64_t>(static_cast<unsigned>(__builtin_ia32_pmovmskb128(v)));
    };
    std::uint64_t special = 0, commas = 0, blanks = 0;
    for (std::size_t at = 0; at < n; at += 16) {
        Bytes b;
        std::memcpy(&b, kept + at, sizeof b);
        special |= bits((b == ';') | (b == '"') | (b == '\'') | (b == '(') | (b == ')')) << at;
        commas |= bits(b == ',') << at;
        // The blanks of isBlank: ' ', '\t', '\v', '\f', '\r' (a line holds no '\n').
        blanks |= bits((b == ' ') | ((b >= '\t') & (b <= '\r'))) << at;
    }
    auto below = [](std::size_t end) { return (std::uint64_t{1} << end) - 1; };  // end < 64
    const std::uint64_t within = below(n);
    if ((special & within) != 0) return false;
    out.clear();
    const std::uint64_t filled = ~blanks & within;
    if (filled == 0) {
        length = 0;
        return true;
    }
    const unsigned first = static_cast<unsigned>(__builtin_ctzll(filled));
    const unsigned last = 64 - static_cast<unsigned>(__builtin_clzll(filled));  // after it
    length = last - first;
    // Each argument is the bytes from the first one that is no blank after its start to the
    // last one before its end.
    std::uint64_t rest = filled;  // from the current argument's start on
    for (std::uint64_t c = commas & within; c != 0; c &= c - 1) {
        const unsigned comma = static_cast<unsigned>(__builtin_ctzll(c));
        const std::uint64_t mine = rest & below(comma);
        if (mine == 0) {
            out.emplace_back(kept + comma, 0);
        } else {
            const unsigned start = static_cast<unsigned>(__builtin_ctzll(mine));
            out.emplace_back(kept + start,
                             64 - static_cast<unsigned>(__builtin_clzll(mine)) - start);
        }
        rest &= ~below(comma + 1);
    }
    if (rest == 0) {  // a comma ends the text
        out.emplace_back(kept + last, 0);
    } else {
        const unsigned start = static_cast<unsigned>(__builtin_ctzll(rest));
        out.emplace_back(kept + start, last - start);
    }
    return true;
#else
    (void)kept;
    (void)n;
    (void)out;
    (void)length;
    return false;
#endif
}

}  // namespace

void Context::callMacro(MacroDefinition& macro, Scanner& s, bool makeLines) {
    if (depth > MAX_NESTING) {
        fatalError("macro calls nested deeper than 64 (does " + quoteSource(macro.name) +
                   " call itself?)");
        return;
    }
    if (!macro.prepared) macro.prepareCalls();
    Frame& f = pushFrame(FrameKind::Macro);
    f.calledFrom = current;
    f.macro = &macro;
    beginScope(f);
    const std::string_view line = s.text();  // the cursor is never past its end
    const std::string_view rest(line.data() + s.position(), line.size() - s.position());
    // The arguments are kept in the frame's own buffer, which only grows: the line they came
    // from may be gone before the expansion ends. It has room to read 16 bytes past its text
    // (splitCommaArguments reads so, and expandCall copies the arguments so).
    if (f.argumentText.size() < rest.size() + MacroDefinition::COPY_SLACK) {
        f.argumentText.resize(rest.size() + MacroDefinition::COPY_SLACK);
    }
    char* const kept = f.argumentText.data();
    copyPiece(kept, rest.data(), rest.size());
    if (!splitCommaArguments(kept, rest.size(), f.arguments, f.argumentLength)) {
        std::string_view args;
        const bool plain = splitPlainArguments(rest, f.arguments, args);
        if (!plain) args = s.restOfOperand();  // a quote or ';': the comment must be found
        if (!args.empty()) std::memcpy(kept, args.data(), args.size());
        f.argumentLength = args.size();
        if (plain) {
            for (std::string_view& a : f.arguments) {
                a = std::string_view(kept + (a.data() - args.data()), a.size());
            }
        } else {
            splitArguments(std::string_view(kept, args.size()), f.arguments);
        }
    }
    s.setPosition(line.size());
    const std::size_t parameters = macro.parameterCount;
    if (f.arguments.size() > parameters) {
        std::size_t wanted = parameters;
        std::size_t given = f.arguments.size();
        f.arguments.resize(wanted);
        // Projects written for asm6 rely on the extra ones being dropped.
        --depth;
        warning("macro " + quoteSource(macro.name) + " takes " + std::to_string(wanted) +
                (wanted == 1 ? " parameter" : " parameters") + ", not " + std::to_string(given) +
                "; the extra arguments are ignored");
        ++depth;
    } else if (f.arguments.size() < parameters) {
        // The missing ones empty, in the kept text like the others.
        f.arguments.resize(parameters, std::string_view(kept, 0));
    }
    expandCall(f, macro, makeLines);
}

namespace {

// The most bytes of parameter lines an expansion made at the call may have: a bound on the
// memory of a frame, and on the work done before its lines are counted.
constexpr std::size_t MAX_MADE_EXPANSION_BYTES = 256u * 1024u;

}  // namespace

// The lines of the whole expansion, made at once (or, when not makeLines, by whoever reads
// them, as makeExpansionLines does it): a line without a parameter is read from the body as
// it is, and the others are written one after another into the frame's buffer. An expansion
// too large for that (which a line of it alone could make) is left to be made a line at a
// time as it is read, as expandParameters does it.
void Context::expandCall(Frame& f, const MacroDefinition& m, bool makeLines) {
    f.linesOwed = false;
    if (!m.anyUses) {
        f.readyLines = m.lines.data();
        f.readyCount = m.lineCount;
        return;
    }
    const std::string_view* const arguments = f.arguments.data();
    std::size_t total = m.expandedBytes;
    std::size_t longest = 0;
    for (std::size_t p = 0; p < m.parameterCount; ++p) {
        total += m.usesOf[p] * arguments[p].size();
        longest = std::max(longest, arguments[p].size());
    }
    // Below MAX_EXPANDED_LINE_BYTES, so no line of it is too long.
    static_assert(MAX_MADE_EXPANSION_BYTES < MAX_EXPANDED_LINE_BYTES);
    if (total > MAX_MADE_EXPANSION_BYTES) return;
    f.shortArguments = longest <= 16;
    if (f.expanded.size() < total + MacroDefinition::COPY_SLACK) {
        f.expanded.resize(total + MacroDefinition::COPY_SLACK);
    }
    if (makeLines) {
        makeExpansionLines(f, 0, f.expanded.data());
    } else {
        f.linesOwed = true;
    }
}

void Context::makeExpansionLines(Frame& f, std::size_t from, char* out) {
    const MacroDefinition& m = *f.macro;
    const std::size_t n = m.lineCount;
    if (f.lines.size() < n) f.lines.resize(n);
    SourceLine* const lines = f.lines.data();
    f.readyLines = lines;
    const std::string_view* const arguments = f.arguments.data();
    const MacroDefinition::CallLine* const callLines = m.callLines.data();
    const auto single =
        f.shortArguments ? MacroDefinition::CallLine::Single : MacroDefinition::CallLine::Plain;
    for (std::size_t i = from; i < n; ++i) {
        const MacroDefinition::CallLine& c = callLines[i];
        lines[i] = SourceLine{
            MacroDefinition::makeLine(m.text.data(), m.uses.data(), c, arguments, single, out),
            c.fileId, c.line};
    }
    f.readyCount = n;
    f.linesOwed = false;
}

void Context::startRepeat(RecordedBlock& body, std::uint64_t count) {
    if (count == 0) return;
    if (body.size() == 0) {
        linesThisPass += count;  // an empty body still costs its repetitions
        if (linesThisPass <= MAX_LINES_PER_PASS && !addWork(count * WORK_PER_LINE)) return;
        if (linesThisPass > MAX_LINES_PER_PASS) {
            fatalError("more than 10000000 lines in one pass (macro and REPT lines counted)");
        }
        return;
    }
    if (depth > MAX_NESTING) {
        fatalError("REPT nested deeper than 64");
        return;
    }
    Frame& f = pushFrame(FrameKind::Repeat);
    f.calledFrom = recording.where;
    const std::string_view text = body.text();
    f.expanded.assign(text);
    f.lines.resize(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const SourceLine line = body.line(i);
        f.lines[i] =
            SourceLine{std::string_view(f.expanded.data() + (line.text.data() - text.data()),
                                        line.text.size()),
                       line.fileId, line.line};
    }
    f.readyLines = f.lines.data();
    f.readyCount = f.lines.size();
    f.remaining = count - 1;
    beginScope(f);
}

}  // namespace asm6
