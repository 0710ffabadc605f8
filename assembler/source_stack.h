// Where source lines come from: the stack of open sources. The bottom is the main file; INCLUDE
// pushes a file, a macro call pushes an expansion, REPT pushes its repetitions. Frames are kept
// when popped and reused, so that their buffers keep their capacity and a line costs no
// allocation.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"

namespace asm6 {

struct Instruction;

// One line to assemble, and the file and line to blame for it.
struct SourceLine {
    std::string_view text;
    std::uint32_t fileId = 0;
    std::uint32_t line = 0;
};

// Lines copied for later (a macro body, a REPT body), with where each came from.
class RecordedBlock {
  public:
    void clear();
    void add(const SourceLine& line);
    std::size_t size() const { return lines_.size(); }
    SourceLine line(std::size_t i) const;
    std::size_t bytes() const { return text_.size(); }
    std::string_view text() const { return text_; }  // the lines one after another

  private:
    struct Entry {
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t fileId;
        std::uint32_t line;
    };
    std::string text_;
    std::vector<Entry> lines_;
};

// A macro: its parameters, its body and where in the body the parameters stand, found once
// when the body is recorded so that an expansion only copies pieces.
struct MacroDefinition {
    struct Use {
        std::uint32_t offset;  // in the body line
        std::uint32_t length;
        std::uint32_t parameter;
    };
    struct LineUses {
        std::uint32_t first;  // into uses
        std::uint32_t count;
    };

    void clear();
    void addLine(const SourceLine& line);
    // Makes what a call starts from (below), once the body is whole: at the first call.
    void prepareCalls();
    // Sets the statement of each call line (line_parser.cpp).
    void findStatements();

    std::string name;
    std::vector<std::string> parameters;
    RecordedBlock body;
    std::vector<Use> uses;
    std::vector<LineUses> lineUses;  // one per body line

    // What a call starts from. A body line where no parameter stands is read as it is, from
    // text; the others are made from its pieces.
    struct CallLine {
        // Plain: no parameter stands in it. Single: one use, no more than 16 bytes before it
        // and after it (most lines with a parameter). Other: any other line with uses.
        enum Kind : std::uint8_t { Plain, Single, Other };
        // What the line's statement is in every expansion, as the bytes before its first use
        // tell it (findStatements): Empty, blank or a comment; Implied, a mnemonic alone with
        // an implied mode; Operand, a mnemonic whose operand starts at operand (when
        // operandIsArgument, with the first use: only while its argument is not empty and
        // starts with no byte that makes the mnemonic a name); Label, a line without uses that
        // is a label and a colon alone, the label's nameLength bytes at operand. Unknown: read
        // it.
        enum Statement : std::uint8_t { Unknown, Empty, Implied, Operand, Label };
        std::uint32_t offset;  // in text
        std::uint32_t length;
        std::uint32_t fileId;
        std::uint32_t line;
        LineUses uses;
        // The first use's parameter; Single: the bytes before and after it.
        std::uint32_t parameter;
        Kind kind;
        std::uint8_t head;
        std::uint8_t tail;
        Statement statement;
        std::uint8_t operand;
        std::uint8_t nameLength;
        bool operandIsArgument;
        const asm6::Instruction* instruction;  // Implied and Operand
    };
    // The text of call line c with the arguments in place: the body's own for a Plain line,
    // else written at out, which is moved past it. body and uses: text and uses of the
    // definition; single: Single while no argument is longer than 16 bytes, else Plain.
    [[gnu::always_inline]] static std::string_view makeLine(const char* body, const Use* uses,
                                                            const CallLine& c,
                                                            const std::string_view* arguments,
                                                            CallLine::Kind single, char*& out);
    static constexpr std::size_t COPY_SLACK = 16;  // a piece is copied 16 bytes at a time
    bool prepared = false;
    std::uint32_t lineCount = 0;  // of the body, and of the parameters
    std::uint32_t parameterCount = 0;
    std::string text;                 // the body lines one after another, and COPY_SLACK bytes more
    std::vector<CallLine> callLines;  // one per body line
    std::vector<SourceLine> lines;    // one per body line, as read when no argument changes it
    bool anyUses = false;
    std::vector<std::uint32_t> usesOf;  // per parameter: how many times it stands in the body
    std::size_t expandedBytes = 0;      // of the lines with uses, without the parameters' names
    std::uint32_t definedPass = 0;
    SourceLine where;
};

enum class FrameKind : std::uint8_t { File, Macro, Repeat };

// What the next line of each kind is read from comes first.
struct Frame {
    FrameKind kind = FrameKind::File;
    bool scopeHasSymbols = false;  // Macro and Repeat: if not, counted in emptyScopeFrames
    // Macro: the lines from next on are still to be made (expansionLines makes them as it
    // reads them), and whether no argument is longer than 16 bytes. (Here, in room the
    // alignment leaves, the frame keeps its size of a power of two.)
    bool linesOwed = false;
    bool shortArguments = false;
    std::uint32_t scope = 0;  // the label scope of a macro expansion or REPT repetition

    // File: its lines and the number of the line read last.
    std::uint32_t fileId = 0;
    std::uint32_t lineNumber = 0;

    // Macro and Repeat: the next body line. Lines [next, readyCount) of readyLines are ready
    // to be read as they are, the arguments in place (none for a File; for a Macro whose
    // expansion would be too large, lines are made one at a time instead).
    std::size_t next = 0;
    const SourceLine* readyLines = nullptr;
    std::size_t readyCount = 0;

    LineReader reader;  // File

    std::size_t ifBase = 0;  // conditionals open when the frame began; its own lie above
    SourceLine calledFrom;   // Macro and Repeat: the call or the REPT line

    // Macro: the definition and the arguments of this call.
    const MacroDefinition* macro = nullptr;
    std::string argumentText;        // only grows; holds the text the arguments are views of
    std::size_t argumentLength = 0;  // from the first argument's start to the last one's end
    std::vector<std::string_view> arguments;
    // Macro: the lines with the arguments in place, one after another (or the current line
    // alone when they are made one at a time). Repeat: the body.
    std::string expanded;
    std::vector<SourceLine> lines;  // the ready lines of a REPT, and a macro with arguments

    std::uint64_t remaining = 0;  // Repeat: the repetitions still to come after the current one
};

namespace detail {

// Copies a piece to where the next piece follows it, 16 bytes at a time while it is no longer:
// both places have room for 16 bytes.
[[gnu::always_inline]] inline char* copyPadded(char* to, const char* from, std::size_t length) {
    if (length <= 16) [[likely]] {
        std::memcpy(to, from, 16);
    } else {
        std::memcpy(to, from, length);
    }
    return to + length;
}

}  // namespace detail

// A line with one use is made by three copies of 16 bytes while the arguments are no longer:
// the body's text, the arguments and the buffer all have room for the bytes past a piece's
// end. With a longer argument no line is taken so (a Plain one is done before).
inline std::string_view MacroDefinition::makeLine(const char* body, const Use* uses,
                                                  const CallLine& c,
                                                  const std::string_view* arguments,
                                                  CallLine::Kind single, char*& out) {
    const char* const from = body + c.offset;
    if (c.kind == CallLine::Plain) return std::string_view(from, c.length);
    char* const start = out;
    if (c.kind == single) {
        const std::string_view arg = arguments[c.parameter];
        std::memcpy(out, from, 16);
        out += c.head;
        std::memcpy(out, arg.data(), 16);
        out += arg.size();
        std::memcpy(out, from + c.length - c.tail, 16);
        out += c.tail;
    } else {
        std::size_t copiedTo = 0;
        const Use* use = uses + c.uses.first;
        for (const Use* const end = use + c.uses.count; use != end; ++use) {
            out = detail::copyPadded(out, from + copiedTo, use->offset - copiedTo);
            const std::string_view arg = arguments[use->parameter];
            out = detail::copyPadded(out, arg.data(), arg.size());
            copiedTo = use->offset + use->length;
        }
        out = detail::copyPadded(out, from + copiedTo, c.length - copiedTo);
    }
    return std::string_view(start, static_cast<std::size_t>(out - start));
}

}  // namespace asm6
