// The one state of an assembly, handed to every part that reads lines, evaluates operands and
// emits bytes. It lives for the whole assembly; begin() resets what each pass starts afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assembler.h"
#include "assembly_limits.h"
#include "block_list.h"
#include "diagnostics.h"
#include "directives.h"
#include "expression.h"
#include "listing.h"
#include "name_index.h"
#include "opcode_table.h"
#include "output_bytes.h"
#include "site_choices.h"
#include "source_files.h"
#include "source_stack.h"
#include "symbol_name.h"
#include "symbol_table.h"

namespace asm6 {

// Macro and EQU names hash as symbol names do, from whole words, inline, where the library's
// hash is a call.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return nameHash(s); }
};
// Names are short: a loop compares them for less than a call of memcmp.
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, StringHash, NameEqual>;

struct EquDefinition {
    std::string text;
    std::uint32_t definedPass = 0;
};

struct Conditional {
    bool active;        // lines of the current branch are assembled
    bool anyTaken;      // some branch was taken, so later ones are not
    bool parentActive;  // the lines around the block are assembled
    bool elseSeen;
    // The IF line, for "IF without ENDIF": its file and number are all a message needs, and
    // every IF, skipped or not, stores them.
    std::uint32_t fileId;
    std::uint32_t line;

    // Whether an ELSEIF may still take its branch.
    bool mayTakeBranch() const { return parentActive && !anyTaken; }
    void passBranch() { active = false; }
    void takeBranchIf(bool condition) {
        active = condition;
        anyTaken = condition;
    }
    void enterElse() {
        elseSeen = true;
        active = parentActive && !anyTaken;
        anyTaken = true;
    }
};

// The IF blocks open, innermost last. Every IF and ENDIF, skipped or not, opens or closes one,
// so both are a store and a count: the room is there for the deepest nesting allowed (a few
// KiB), and a push has nothing to check that pushConditional has not.
class ConditionalStack {
  public:
    static constexpr std::size_t ROOM = MAX_IF_NESTING;
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    Conditional& back() { return room_[size_ - 1]; }
    const Conditional& back() const { return room_[size_ - 1]; }
    // Only below ROOM blocks.
    void push_back(const Conditional& c) { room_[size_++] = c; }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }

  private:
    Conditional room_[ROOM];  // the first size_ in use
    std::size_t size_ = 0;
};

// What a word at the start of a statement names; all null when nothing.
struct Keyword {
    const Directive* directive = nullptr;
    MacroDefinition* macro = nullptr;  // defined in this pass or an earlier one
};

// A MACRO or REPT body being copied until its ENDM or ENDR.
struct Recording {
    enum class Kind { None, Macro, Repeat } kind = Kind::None;
    int depth = 0;          // nested blocks of the same kind inside the body
    std::size_t frame = 0;  // the frame the body is read from
    SourceLine where;       // the MACRO or REPT line
    MacroDefinition* macro = nullptr;
    RecordedBlock repeatBody;
    std::uint64_t repeatCount = 0;
};

// An "=" whose value was not known when met, worked out again at the end of the pass, so that
// a chain of definitions that each refer to the next settles in one pass, however long.
struct DeferredAssignment {
    Symbol* symbol;
    std::string text;                   // the expression, after EQU replacement
    std::vector<std::uint32_t> scopes;  // of the expansions around it, outermost first
    std::uint32_t localScope;
    std::int64_t address;
};

// A value that the first pass could not know but whose size was fixed all the same (an
// absolute operand, a branch, a data item): its bytes are filled in at the end of the pass, so
// a program whose sizes never hang on such values takes one pass. Texts, scopes and nameless
// labels live in arenas of the context, each fixup's after those of the one before, so that
// only their counts are kept.
struct Fixup {
    enum class Kind : std::uint8_t {
        Absolute,
        Relative,
        ZeroPage,
        Immediate,
        Byte,
        Word,
        Low,
        High
    };
    Kind kind;
    std::uint32_t localScope;
    std::uint32_t output;      // where the value's first byte goes (the output stays below 16 MiB)
    std::uint32_t address;     // of the line ('$')
    std::uint32_t textLength;  // in fixupText (a pass reads at most 1 GiB)
    std::uint32_t scopeCount;  // in fixupScopes
    std::uint32_t namelessCount;  // in fixupNameless
};

// A nameless label an expression named, as the how-manieth of its spelling (the spelling lies
// in the text of the line).
struct NamelessUse {
    std::string_view spelling;
    std::uint32_t index;
};

// The same kept with a fixup: the spelling as a piece of fixupText.
struct KeptNamelessUse {
    std::uint32_t text, length;
    std::uint32_t index;
};

class Context final : public SymbolSource {
  public:
    explicit Context(const AssembleOptions& options);

    // Runs passes until the addresses settle; fills result.
    void run(std::uint32_t mainFile, AssemblyResult& result);

    // SymbolSource
    Value symbol(const SymbolName& name) override;
    // What symbol() gives, inline: the operand's fast path looks up most names of a program,
    // and outside expansions that is one probe of the table.
    [[gnu::always_inline]] Value symbolValue(const SymbolName& name) {
        Symbol* s = findVisible(name);
        if (s != nullptr && s->definedPass == pass && s->known) [[likely]]
            return Value{s->value, true};
        usedForward = true;
        return s == nullptr ? Value{0, false} : Value{s->value, s->known};
    }
    Value currentAddress() override;
    bool isNamelessSpelling(std::string_view spelling) override;
    Value nameless(std::string_view spelling) override;

    // Errors of the current line. A value error may vanish once values settle; a definite one
    // will not. A fatal error ends the pass at once.
    void valueError(std::string message);
    // The same, with the message made only when it will be kept: past the kept ones an error
    // costs only its count.
    template <class Make>
    void valueErrorWith(Make&& make) {
        if (diagnostics.wantsMore(false)) {
            valueError(make());
        } else {
            countError(false);
        }
    }
    void definiteError(std::string message);
    void fatalError(std::string message);
    // A doubtful line that is still assembled; only the last pass's warnings are reported.
    void warning(std::string message);
    bool wantsMessage() const { return diagnostics.wantsMore(); }

    // Parses an expression, reporting a malformed one. False on error.
    bool evaluate(Scanner& s, Value& v);
    // Reports the error of the parser's last parse.
    void expressionFailed();
    // Reports an unknown value ("undefined symbol 'x'"); true when v is known.
    bool requireKnown(const Value& v) { return v.known || reportUnknown(); }
    // Reports anything left on the line after the operand.
    void expectEnd(Scanner& s);

    // Emission at the current address; in an ENUM only the address moves.
    [[gnu::always_inline]] void emitByte(std::uint8_t b) {
        if (!inEnum) {
            if (!output.fitsInRoom(1)) [[unlikely]] {
                emitBytes(&b, 1);
                return;
            }
            *output.extendInRoom(1) = b;
        }
        ++address;
    }
    void emitBytes(const std::uint8_t* bytes, std::size_t count);
    // An instruction of size 2 or 3: the opcode, then the low and the high byte of value.
    [[gnu::always_inline]] void emitInstruction(std::uint8_t opcode, std::int32_t value, int size) {
        if (!instructionFitsInRoom(size)) [[unlikely]] {
            emitInstructionSlowly(opcode, value, size);
            return;
        }
        emitInstructionInRoom(opcode, value, size);
    }
    // The same in two steps: whether the bytes go straight to the output, and then, where
    // they do, storing them.
    bool instructionFitsInRoom(int size) const {
        return !inEnum && output.fitsInRoom(static_cast<std::size_t>(size));
    }
    [[gnu::always_inline]] void emitInstructionInRoom(std::uint8_t opcode, std::int32_t value,
                                                      int size) {
        std::uint8_t* at = output.extendInRoom(static_cast<std::size_t>(size));
        at[0] = opcode;
        at[1] = static_cast<std::uint8_t>(value & 0xFF);
        if (size == 3) at[2] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        address += size;
    }
    void emitInstructionSlowly(std::uint8_t opcode, std::int32_t value, int size);
    // count fill bytes; false (after a fatal error) when the output would grow too large.
    bool emitFill(std::int64_t count, std::uint8_t value);
    void advanceAddress(std::int64_t count);

    void defineLabel(std::string_view name);
    // The symbol given the value, or nullptr after an error.
    Symbol* assign(std::string_view name, const Value& v);
    // Keeps an "=" of an unknown value for the end of the pass.
    void defer(Symbol& symbol, std::string_view expression);
    bool isDefinedNow(std::string_view name);

    // Pushes an INCLUDE, a macro expansion or a REPT body onto the source stack.
    void includeFile(std::string_view name);
    // The file an INCLUDE or INCBIN name leads to (file_lookup.cpp): path to open, shown in
    // messages. False when there is none; path then names where it was looked for last.
    bool locateFile(const std::string& name, std::string& path, std::string& shown);
    // makeLines false: the lines are left owed to expansionLines, which the caller enters.
    void callMacro(MacroDefinition& macro, Scanner& s, bool makeLines = true);
    // Makes the lines of a macro call's expansion in its frame, the arguments in place.
    void expandCall(Frame& f, const MacroDefinition& macro, bool makeLines);
    // The owed lines of f from line from on, written from out on in its buffer.
    void makeExpansionLines(Frame& f, std::size_t from, char* out);
    void startRepeat(RecordedBlock& body, std::uint64_t count);

    bool skipping() const { return !conditionals.empty() && !conditionals.back().active; }
    std::size_t frameIfBase() const { return frames[depth - 1].ifBase; }

    // The changes that directives and the instruction encoder make to the state of the
    // assembly (assembly_state.cpp).
    // Opens an IF block at the current line; a fatal error past MAX_IF_NESTING.
    void pushConditional(bool active, bool parentActive) {
        if (conditionals.size() >= MAX_IF_NESTING) {
            ifNestedTooDeep();
            return;
        }
        conditionals.push_back(
            {active, active || !parentActive, parentActive, false, current.fileId, current.line});
    }
    // The innermost IF block of the current frame, or nullptr (reported: "directive without
    // IF").
    Conditional* openConditional(std::string_view directive) {
        if (conditionals.size() <= frameIfBase()) {
            missingIf(directive);
            return nullptr;
        }
        return &conditionals.back();
    }
    void popConditional() { conditionals.pop_back(); }
    // Copies the lines that follow, up to the matching ENDM or ENDR, into macro or the body
    // of a REPT of count.
    void startRecordingMacro(MacroDefinition& macro);
    void startRecordingRepeat(std::uint64_t count);
    // The macro of that name, added (empty) when there is none; nullptr after a fatal error
    // past MAX_MACROS.
    MacroDefinition* macroToDefine(std::string_view name);
    bool equDefinedNow(std::string_view name);  // in this pass
    void defineEqu(std::string_view name, std::string_view text);
    // ENUM start: addresses move from start but nothing is emitted, until ENDE.
    void beginEnum(std::int64_t start);
    void endEnum();
    void setAddress(std::int64_t a) { address = a; }
    // The first ORG sets the address; later ones pad up to theirs.
    void setFirstOrigin(std::int64_t a) {
        orgSeen = true;
        address = a;
    }
    void setFillValue(std::uint8_t value) { fillValue = value; }
    // Starts watching whether the expression read next names a nameless label (sawNameless).
    void watchNameless() { sawNameless = false; }
    // Takes back the need for another pass that reading a value noted, as it stood before
    // (forwardBefore): the value is worked out at the end of the pass instead.
    void restoreForward(bool forwardBefore) { usedForward = forwardBefore; }
    // The next instruction that may be zero page or absolute, in source order: whether it
    // stays zero page, which it does only while its value fits (once absolute, always).
    [[gnu::always_inline]] bool stillZeroPage(bool fits) {
        return zeroPageSites.keepsSmall(instructionSite++, fits);
    }
    // The same for the next '#' operand: whether it stays immediate rather than memory.
    [[gnu::always_inline]] bool stillImmediate(bool fits) {
        return immediateSites.keepsSmall(immediateSite++, fits);
    }

    const AssembleOptions& options;
    SourceFiles files;
    SymbolTable symbols;
    NamelessLabels namelessLabels;
    NameMap<EquDefinition> equs;
    NameIndex<EquDefinition> equIndex;  // of equs, for the lookups of every line
    std::size_t equsThisPass = 0;
    NameMap<std::unique_ptr<MacroDefinition>> macros;
    NameIndex<MacroDefinition> macroIndex;  // of macros, for the lookups of first words
    Diagnostics diagnostics;
    ExpressionParser parser{*this};
    Listing listing;

    // Pass state.
    std::uint32_t pass = 0;
    std::uint64_t linesThisPass = 0;
    std::uint64_t bytesThisPass = 0;
    std::uint64_t work = 0;  // over all passes; see WORK_BASE
    // Adds to the work of the assembly; false (after a fatal error) past its bound.
    bool addWork(std::uint64_t units) {
        work += units;
        return work <= workLimit || tooMuchWork();
    }
    std::uint64_t workLimit = 0;  // as the sources read so far allow
    bool fatal = false;
    bool usedForward = false;  // a value came from an earlier pass or was not known
    bool anotherPass = false;  // the end of the first pass could not work out everything
    std::int64_t address = 0;
    bool orgSeen = false;
    std::uint8_t fillValue = 0;
    OutputBytes output;
    bool inEnum = false;
    std::int64_t addressBeforeEnum = 0;
    SourceLine enumWhere;
    ConditionalStack conditionals;
    std::vector<DeferredAssignment> deferred;
    // Fixups of the first pass (fixups.cpp), in blocks of 3.5 KiB, so that the last one leaves
    // little unwritten between the allocations around it.
    BlockList<Fixup, 128> fixups;
    std::string fixupText;  // its first fixupTextUsed bytes; room is made ahead of them
    std::size_t fixupTextUsed = 0;
    std::vector<std::uint32_t> fixupScopes;
    std::vector<KeptNamelessUse> fixupNameless;
    std::vector<NamelessUse> namelessUses;  // of the expression being read
    // While a fixup is worked out: the nameless labels its line meant, and none but those (a
    // '-' with none before the line kept nothing, and must not find a later one).
    bool resolvingFixup = false;
    const KeptNamelessUse* resolvingNameless = nullptr;
    std::size_t resolvingNamelessCount = 0;
    // Starts reading an operand that may become a fixup; gives the state to hand back.
    bool beginFixupCandidate() {
        namelessUses.clear();
        return usedForward;
    }
    // Keeps the value read from text as a fixup when the first pass cannot know it; true when
    // it did (the value's bytes then are placeholders). forwardBefore is what
    // beginFixupCandidate gave.
    bool tryFixup(Fixup::Kind kind, const Value& v, std::string_view text, std::size_t output,
                  bool forwardBefore) {
        return !v.known && pass == 1 && !inEnum && keepFixup(kind, text, output, forwardBefore);
    }
    bool keepFixup(Fixup::Kind kind, std::string_view text, std::size_t output, bool forwardBefore);
    // Any fixup: a long text, one in an expansion or naming nameless labels, or one that
    // needs more room.
    [[gnu::noinline]] bool keepFixupSlowly(Fixup::Kind kind, std::string_view text,
                                           std::size_t output, bool forwardBefore);
    // The scopes and nameless labels of a fixup's line, when it has any; how many were kept.
    [[gnu::noinline]] std::uint32_t keepFixupScopes();
    [[gnu::noinline]] std::uint32_t keepNamelessUses(std::string_view text, std::uint32_t textAt);
    bool sawNameless = false;  // the expression used a nameless label
    Recording recording;
    std::uint32_t scopeCounter = 0;
    std::uint32_t localScope = 0;  // the scope of '@' names
    int expansionFrames = 0;       // macro and REPT frames on the stack
    // Macro and REPT frames on the stack whose scope never had a symbol: when all are such, a
    // name in an expansion means what it means outside, with no walk over the frames.
    int emptyScopeFrames = 0;

    // Zero page or absolute, per instruction in source order: once absolute, always absolute.
    SiteChoices zeroPageSites;
    std::size_t instructionSite = 0;
    // The same for '#' operands: immediate, or memory once the value did not fit a byte.
    SiteChoices immediateSites;
    std::size_t immediateSite = 0;

    // frames[0, depth) are open. A frame is made when the nesting first reaches it (most
    // programs need few), in room for MAX_NESTING + 1 kept from the start, so none ever moves.
    std::vector<Frame> frames;
    std::size_t depth = 0;
    SourceLine current;  // the line being assembled
    std::uint64_t currentOutputStart = 0;
    std::int64_t currentAddressStart = 0;
    std::string scratch;  // a line after EQU replacement
    std::string scratch2;
    std::string quoteBuffer;
    bool lineHadError = false;
    // A definite error or a failed parse: the rest of the operand was not read, so what
    // follows is not checked. After a value error the operand was read whole.
    bool operandStopped = false;
    MacroDefinition discardedMacro;  // collects the body of a macro defined twice

  private:
    // The errors of pushConditional and openConditional, kept out of their inline paths.
    void ifNestedTooDeep();
    void missingIf(std::string_view directive);
    bool reportUnknown();
    bool tooMuchWork();
    // Whether the work is still within the bound the sources read so far allow.
    bool tooMuchWorkQuietly();
    void outputTooLarge();
    void beginPass();
    void runPass(std::uint32_t mainFile);
    [[gnu::noinline]] void solveDeferred();
    // Fills in the fixups; false when one cannot be worked out, and a second pass is needed.
    bool applyFixups();
    // The value of a kept text, as parsing it gives it (fixups.cpp); textStart: where the
    // texts kept before it start.
    bool valueOf(std::string_view text, const char* textStart, Value& v);
    // Sets the frames and scopes as they were at a line for working out its value again.
    void enterScopes(const std::uint32_t* scopes, std::size_t count, std::uint32_t local,
                     std::int64_t address);
    void leaveScopes();
    // Whether the passes came back to the values of an earlier one: they never settle.
    bool repeatsAnEarlierPass(std::unordered_set<std::uint64_t>& digests);
    // Reads the next line into current; false at the end of the sources or after a fatal
    // error. Most lines come from the file on top or an expansion made already, without
    // leaving this.
    bool nextLine() {
        if (depth > 0) {
            Frame& f = frames[depth - 1];
            if (f.kind == FrameKind::File) {
                if (f.reader.next(current.text)) {
                    current.fileId = f.fileId;
                    current.line = ++f.lineNumber;
                    return countLine(current.text.size());
                }
            } else if (f.next < f.readyCount) {
                current = f.readyLines[f.next++];
                return countLine(current.text.size());
            }
        }
        return nextLineFromStack();
    }
    // The same from whatever frame is on top, closing those that end.
    bool nextLineFromStack();
    // Puts the arguments of a macro call in place of its parameters in the current line, which
    // has at least one.
    bool expandParameters(Frame& f, MacroDefinition::LineUses uses);
    void endFrame(Frame& frame);
    // Gives a macro or REPT frame a new label scope, which may have symbols from the pass
    // before; no scope past the highest ever used has any.
    [[gnu::always_inline]] void beginScope(Frame& frame) {
        frame.scope = ++scopeCounter;
        frame.scopeHasSymbols = false;
        ++emptyScopeFrames;
        if (frame.scope <= symbols.highestScope()) countScopeFromEarlierPass(frame);
    }
    // The same for the next repetition of a REPT.
    [[gnu::always_inline]] void renewScope(Frame& frame) {
        frame.scope = ++scopeCounter;
        if (frame.scopeHasSymbols) {
            frame.scopeHasSymbols = false;
            ++emptyScopeFrames;
        }
        if (frame.scope <= symbols.highestScope()) countScopeFromEarlierPass(frame);
    }
    [[gnu::noinline]] void countScopeFromEarlierPass(Frame& frame);
    [[gnu::always_inline]] Frame& pushFrame(FrameKind kind) {
        if (depth == frames.size()) makeFrame();
        Frame& f = frames[depth++];
        f.kind = kind;
        f.ifBase = conditionals.size();
        f.next = 0;
        f.readyCount = 0;
        if (kind != FrameKind::File) ++expansionFrames;
        return f;
    }
    // The frame one deeper than any so far, within the room reserved.
    [[gnu::noinline]] void makeFrame();
    bool openSource(Frame& frame, std::uint32_t fileId);
    // Counts a line of n bytes in the lines and bytes of this pass and in the work; false
    // (after a fatal error) past a limit. One test for all three while none is near.
    bool countLine(std::uint64_t n) {
        bytesThisPass += n + 1;
        work += WORK_PER_BYTE * n + WORK_PER_LINE;
        ++linesThisPass;
        if (work <= lineWorkBound) return true;
        return countLineSlow();
    }
    // Checks the three limits, and sets lineWorkBound for the lines that follow.
    bool countLineSlow();
    // While the work stays at or below this, no line has passed a limit of countLine: each
    // line adds at least twice its bytes and WORK_PER_LINE to the work (and only countLine
    // and REPT add lines, each with WORK_PER_LINE), and the work limit only grows. 0 makes
    // the next line check them all.
    std::uint64_t lineWorkBound = 0;
    void assembleLine(const SourceLine& line);
    // Whether the lines of the file on top (depth > 0) may be read by fileLines: nothing else
    // is asked of a line (no listing, no EQU this pass, no recording, no skipped block).
    bool plainFileLines() const {
        return frames[depth - 1].kind == FrameKind::File && plainLines();
    }
    bool plainLines() const {
        return !options.listing && equsThisPass == 0 && recording.kind == Recording::Kind::None &&
               !skipping();
    }
    // The lines that follow in the buffer of f, the file's frame on top, while plainFileLines
    // holds; false when the pass ends (a fatal error, or the most errors reported).
    [[gnu::noinline]] bool fileLines(Frame& f);
    // The same for the lines of an expansion made already (f on top, not a file's frame):
    // Ended when the pass ends, Left when a line left something to the pass loop, Closed when
    // the expansion was read whole and its frame closed (the file's frame below it on top).
    enum class ExpansionEnd { Ended, Left, Closed };
    [[gnu::noinline]] ExpansionEnd expansionLines(Frame& f);
    // The parts of an assembled line. LinePart says how far a part took the line: a statement
    // may follow (after a label), the line is done and listed, or an error ended it unlisted.
    enum class LinePart { Continue, Complete, Failed };
    void startLine();
    // The line after EQU replacement; true when it is to be listed.
    [[gnu::always_inline]] inline bool assembleLineText(std::string_view text);
    // The same for a line whose statement, at start, is no plain mnemonic (plainMnemonic).
    bool statementLine(std::string_view text, std::size_t start);
    // Reports what stands at the start of a line where nothing may.
    [[gnu::noinline]] void unexpectedAtStart(const Scanner& s);
    // IF or one of its kin at the cursor, assembled; false (the cursor kept) for anything else.
    // Inline in the pass loop (line_parser.cpp), as is handleSkippedLine.
    [[gnu::always_inline]] inline bool conditionalStatement(Scanner& s);
    LinePart leadingName(Scanner& s);  // a label, a definition or a statement
    LinePart labelWithColon(std::string_view word);
    LinePart definition(Scanner& s, std::string_view name, const Directive& directive);
    // afterBlanks: the position after the blanks that follow the word.
    LinePart leadingKeyword(Scanner& s, std::string_view word, std::size_t afterBlanks);
    LinePart namelessLabel(Scanner& s, std::string_view text);
    [[gnu::noinline]] LinePart addressAssignment(Scanner& s, std::string_view text);
    LinePart statementAfterLabel(Scanner& s);
    [[gnu::noinline]] void listLine(const SourceLine& line, bool expanded);
    const Instruction* lookUpInstruction(std::string_view word);
    // The instruction of a line that starts with a mnemonic and a blank, and nothing that
    // makes the word a name (the cursor then stands on the operand); nullptr otherwise.
    const Instruction* plainMnemonic(Scanner& s);
    // A directive or macro, for a word that is no mnemonic.
    Keyword lookUpKeyword(std::string_view word);
    // Inline where a line's instruction is found: an implied instruction is done there.
    [[gnu::always_inline]] inline void instructionStatement(Scanner& s,
                                                            const Instruction& instruction);
    [[gnu::noinline]] void gluedLabel(Scanner& s, std::string_view mnemonic);
    void statement(Scanner& s, std::string_view word, const Keyword& keyword);
    // The lines of a skipped block from the current one on, while they stay skipped and come
    // from a file's bytes read already; the rest are left to the pass loop.
    [[gnu::always_inline]] inline void skipLines();
    // What a skipped line does: the block stays skipped, or the line ends it (an ENDIF), or
    // the line is left to handleSkippedLine (ELSE, ELSEIF, a block that cannot open or close).
    enum class SkipStep { Stay, Left, Slow };
    // A skipped line, IF and ENDIF done; ifBase: the current frame's.
    [[gnu::always_inline]] inline SkipStep skipStep(std::string_view text, std::size_t ifBase);
    // The lines that follow in the buffer of f, a file's frame on top, while they are skipped
    // or IF and ENDIF.
    [[gnu::noinline]] void conditionalLines(Frame& f);
    // IF and ENDIF in a skipped block (ifBase: the current frame's).
    [[gnu::always_inline]] inline SkipStep opensSkipped();
    [[gnu::always_inline]] inline SkipStep closesSkipped(std::size_t ifBase);
    // Any skipped line, reports made; true when the block stays skipped and nothing was
    // reported.
    [[gnu::noinline]] bool handleSkippedLine(std::string_view text);
    // ELSE and ELSEIF in a skipped line (operand: where the directive's operand starts).
    void skippedDirective(const Directive& d, std::string_view text, std::string_view word,
                          std::size_t operand);
    [[gnu::noinline]] void handleRecordedLine(const SourceLine& line);
    bool replaceEqus(std::string_view& text);
    [[gnu::always_inline]] Symbol* findVisible(const SymbolName& name) {
        return expansionFrames != emptyScopeFrames ? findVisibleInExpansions(name)
                                                   : findVisibleOutside(name);
    }
    Symbol* findVisibleInExpansions(const SymbolName& name);
    // In the global scope, or for an '@' name the local one.
    [[gnu::always_inline]] Symbol* findVisibleOutside(const SymbolName& name) {
        // The head's low byte is the first one: no load of the text.
        Symbol* s = symbols.find((name.head & 0xFF) == '@' ? localScope : 0, name);
        return (s != nullptr && SymbolTable::visible(*s, pass)) ? s : nullptr;
    }
    bool roomForSymbol(std::uint32_t scope, const SymbolName& name);
    // The macro or REPT frame nearest the top; there is one.
    Frame& innermostExpansion();
    // Any label: in an expansion, beside EQU names, or one the table needs room for.
    [[gnu::noinline]] void defineLabelSlowly(std::string_view name);
    // The errors of defineLabel, kept out of its path.
    [[gnu::noinline, gnu::cold]] void labelIsEqu(std::string_view name);
    [[gnu::noinline, gnu::cold]] void labelDefinedTwice(std::string_view name,
                                                        const Symbol& earlier);
    void addError(std::string message, bool definite);
    void countError(bool definite);
    // A message about the current line, with the expansions it lies in.
    Diagnostic located(std::string message, bool definite);
    void addErrorAt(const SourceLine& where, std::string message);
    void closeBlocks(const Frame& frame);
    // Whether the frame's text left an IF open or a MACRO or REPT body being copied.
    bool leftBlocksOpen(const Frame& frame) const {
        return conditionals.size() > frame.ifBase || recording.kind != Recording::Kind::None;
    }
};

}  // namespace asm6
