#include "context.h"

#include <algorithm>
#include <unordered_set>

#include "assembly_limits.h"

namespace asm6 {

namespace {

constexpr std::size_t OUTPUT_RESERVE_BYTES = 1024 * 1024;
constexpr std::size_t MIN_OUTPUT_RESERVE_BYTES = 256;
constexpr std::size_t SOURCE_BYTES_PER_OUTPUT_BYTE = 4;  // with room to spare
// Programs of labels and code have about a symbol for every hundred bytes of source.
constexpr std::size_t SOURCE_BYTES_PER_SYMBOL = 96;
// And an operand that may take zero page for every 26 bytes, an immediate one for every 130
// (with room to spare).
constexpr std::size_t SOURCE_BYTES_PER_ZERO_PAGE_SITE = 24;
constexpr std::size_t SOURCE_BYTES_PER_IMMEDIATE_SITE = 96;

}  // namespace

Context::Context(const AssembleOptions& o) : options(o) { frames.reserve(MAX_NESTING + 1); }

// Passes run until the values settle, with no fixed number: the work bound ends a program
// whose values keep moving for long, and one that comes back to the values of an earlier pass
// (a size that keeps flipping) ends at once.
void Context::run(std::uint32_t mainFile, AssemblyResult& result) {
    std::unordered_set<std::uint64_t> digests;
    symbols.expect(files.sourceBytes() / SOURCE_BYTES_PER_SYMBOL);
    zeroPageSites.expect(files.sourceBytes() / SOURCE_BYTES_PER_ZERO_PAGE_SITE);
    immediateSites.expect(files.sourceBytes() / SOURCE_BYTES_PER_IMMEDIATE_SITE);
    for (pass = 1;; ++pass) {
        beginPass();
        runPass(mainFile);
        result.passes = static_cast<int>(pass);
        if (fatal || diagnostics.definiteCount() >= MAX_REPORTED_ERRORS) {
            // The pass stopped early: only errors that do not hang on values are sure.
            diagnostics.keepOnlyDefinite();
            break;
        }
        // Values the first pass left open are filled in now, unless something else needs a
        // second pass anyway; one that cannot be worked out needs it too (it reports why).
        if (pass == 1 && !usedForward && !fixups.empty() && !applyFixups()) anotherPass = true;
        // No value came from an earlier pass or stayed unknown: whatever moved, this pass was
        // the last, and settling every symbol would be for nothing.
        if (!anotherPass && !usedForward) break;
        bool symbolsMoved = symbols.settle(pass);
        bool labelsMoved = namelessLabels.settle();
        if (!anotherPass && !(symbolsMoved || labelsMoved)) break;
        if (repeatsAnEarlierPass(digests)) break;
    }
    result.errorCount = diagnostics.count();
    result.errors = diagnostics.kept();
    result.warnings = diagnostics.warnings();
    result.warningCount = diagnostics.warningCount();
    result.ok = diagnostics.count() == 0;
    result.filesRead = files.filesRead();
    if (result.ok) {
        result.output = output.take();
        if (options.listing) result.listing = listing.render(result.output);
    }
}

bool Context::repeatsAnEarlierPass(std::unordered_set<std::uint64_t>& digests) {
    std::uint64_t digest = symbols.stateDigest() ^ (namelessLabels.stateDigest() * 31);
    // A pass costs work of its own besides its lines (settling every symbol), so that values
    // that keep moving without ever coming back (x = x + 1) end too.
    work += WORK_PER_PASS + WORK_PER_LINE * symbols.size();
    bool outOfWork = work > workLimit && !tooMuchWorkQuietly();
    if (digests.insert(digest).second && !outOfWork) return false;
    std::string_view name;
    const Symbol* moved = symbols.firstMoved(name);
    Diagnostic d{{}, 0, "the addresses never settle", true, {}};
    if (moved != nullptr) {
        d.file = files.displayName(moved->fileId);
        d.line = moved->line;
        d.message = "the addresses never settle: " + quoteSource(name) +
                    " keeps changing (a size or value that depends on itself?)";
    }
    diagnostics.add(std::move(d));
    return true;
}

void Context::beginPass() {
    diagnostics.clear();
    linesThisPass = 0;
    bytesThisPass = 0;
    lineWorkBound = 0;
    fatal = false;
    usedForward = false;
    anotherPass = false;
    address = 0;
    orgSeen = false;
    fillValue = 0;
    output.clear();
    // Address space only: the system gives a page of memory when it is first written, and this
    // spares the copies of a growing vector. About what the program emits (programs of code
    // emit a byte for every five or six of source), not more: the pages around a reserve that
    // is mostly never written hold the allocations made before and after it, and are touched
    // for them alone.
    std::size_t reserve =
        std::clamp<std::size_t>(files.sourceBytes() / SOURCE_BYTES_PER_OUTPUT_BYTE,
                                MIN_OUTPUT_RESERVE_BYTES, OUTPUT_RESERVE_BYTES);
    if (output.capacity() < reserve) output.reserve(reserve);
    inEnum = false;
    conditionals.clear();
    deferred.clear();
    fixups.clear();
    fixupTextUsed = 0;
    fixupScopes.clear();
    fixupNameless.clear();
    namelessUses.clear();
    recording.kind = Recording::Kind::None;
    scopeCounter = 0;
    localScope = ++scopeCounter;
    expansionFrames = 0;
    emptyScopeFrames = 0;
    instructionSite = 0;
    immediateSite = 0;
    depth = 0;
    namelessLabels.beginPass();
    equsThisPass = 0;
    listing.clear();
    for (const std::string& name : options.defines) {
        Symbol& s = symbols.obtain(0, name);
        s.kind = SymbolKind::Assigned;
        s.value = 1;
        s.known = true;
        s.definedPass = pass;
        s.fileId = 0;
        s.line = 0;
    }
}

void Context::runPass(std::uint32_t mainFile) {
    Frame& root = pushFrame(FrameKind::File);
    root.fileId = mainFile;
    root.lineNumber = 0;
    current = SourceLine{{}, mainFile, 0};
    if (!openSource(root, mainFile)) {
        fatalError("cannot read " + quoteSource(files.displayName(mainFile)));
        depth = 0;
        return;
    }
    while (!fatal) {
        if (depth > 0 && plainFileLines() && !fileLines(frames[depth - 1])) break;
        if (!nextLine()) break;
        assembleLine(current);
        if (diagnostics.definiteCount() >= MAX_REPORTED_ERRORS) break;
    }
    if (!fatal && inEnum) addErrorAt(enumWhere, "ENUM without ENDE");
    if (!fatal) solveDeferred();
    deferred.clear();
}

void Context::addError(std::string message, bool definite) {
    lineHadError = true;
    if (definite) operandStopped = true;
    if (!diagnostics.wantsMore(definite)) {
        countError(definite);
        return;
    }
    diagnostics.add(located(std::move(message), definite));
}

void Context::countError(bool definite) {
    lineHadError = true;
    if (definite) operandStopped = true;
    diagnostics.count(definite);
}

Diagnostic Context::located(std::string message, bool definite) {
    Diagnostic d{files.displayName(current.fileId), current.line, std::move(message), definite, {}};
    if (expansionFrames > 0) {
        for (std::size_t i = depth; i-- > 0;) {
            const Frame& f = frames[i];
            if (f.kind == FrameKind::File) continue;
            d.notes.push_back({files.displayName(f.calledFrom.fileId), f.calledFrom.line,
                               f.kind == FrameKind::Macro ? f.macro->name : "REPT"});
        }
    }
    return d;
}

void Context::warning(std::string message) {
    if (diagnostics.warnings().size() >= MAX_REPORTED_ERRORS) {
        diagnostics.addWarning({});  // counted only
        return;
    }
    diagnostics.addWarning(located(std::move(message), false));
}

void Context::addErrorAt(const SourceLine& where, std::string message) {
    SourceLine saved = current;
    current = where;
    addError(std::move(message), true);
    current = saved;
}

void Context::valueError(std::string message) { addError(std::move(message), false); }
void Context::definiteError(std::string message) { addError(std::move(message), true); }
void Context::fatalError(std::string message) {
    addError(std::move(message), true);
    fatal = true;
}

bool Context::evaluate(Scanner& s, Value& v) {
    if (parser.parse(s, v)) return true;
    expressionFailed();
    return false;
}

void Context::expressionFailed() {
    operandStopped = true;  // the scanner stands inside the expression
    if (parser.error() == ExpressionError::DivisionByZero) {
        valueError(parser.message());
    } else {
        definiteError(parser.message());
    }
}

bool Context::reportUnknown() {
    if (!wantsMessage()) {
        valueError({});
        return false;
    }
    std::string_view name = parser.firstUnknown();
    if (name.empty()) {
        valueError("value not known");
    } else if (name[0] == '-') {
        valueError("no nameless label '" + std::string(name) + "' before this line");
    } else if (name[0] == '+') {
        valueError("no nameless label '" + std::string(name) + "' after this line");
    } else {
        valueError("undefined symbol " + quoteSource(name));
    }
    return false;
}

void Context::expectEnd(Scanner& s) {
    if (!s.atEnd()) definiteError("unexpected " + quoteSource(s.upcoming()) + " after the operand");
}

bool Context::tooMuchWorkQuietly() {
    workLimit = WORK_BASE + WORK_PER_SOURCE_BYTE * files.sourceBytes();  // INCLUDEs since
    return work <= workLimit;
}

bool Context::tooMuchWork() {
    if (tooMuchWorkQuietly()) return true;
    fatalError(
        "too much work for a source of this size (a REPT, macro or EQU that grows "
        "too much, or too many passes)");
    return false;
}

void Context::outputTooLarge() { fatalError("output larger than 16 MiB"); }

void Context::emitBytes(const std::uint8_t* bytes, std::size_t count) {
    if (!inEnum) {
        if (count > MAX_OUTPUT_BYTES - output.size()) {
            outputTooLarge();
            return;
        }
        output.append(bytes, count);
    }
    address += static_cast<std::int64_t>(count);
}

void Context::emitInstructionSlowly(std::uint8_t opcode, std::int32_t value, int size) {
    std::uint8_t bytes[3] = {opcode, static_cast<std::uint8_t>(value & 0xFF),
                             static_cast<std::uint8_t>((value >> 8) & 0xFF)};
    emitBytes(bytes, static_cast<std::size_t>(size));
}

bool Context::emitFill(std::int64_t count, std::uint8_t value) {
    if (count <= 0) return true;
    if (!inEnum) {
        if (static_cast<std::uint64_t>(count) > MAX_OUTPUT_BYTES - output.size()) {
            outputTooLarge();
            return false;
        }
        output.append(static_cast<std::size_t>(count), value);
    }
    advanceAddress(count);
    return true;
}

void Context::advanceAddress(std::int64_t count) {
    address += count;
    if (address > 0xFFFFFFFFll) fatalError("address beyond $FFFFFFFF");
}

}  // namespace asm6
