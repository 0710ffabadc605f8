// Where source lines come from: the stack of open sources. The bottom is the main file; INCLUDE
// pushes a file, a macro call pushes an expansion, REPT pushes its repetitions. Frames are kept
// when popped and reused, so that their buffers keep their capacity and a line costs no
// allocation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"

namespace asm6 {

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

    std::string name;
    std::vector<std::string> parameters;
    RecordedBlock body;
    std::vector<Use> uses;
    std::vector<LineUses> lineUses;  // one per body line
    std::uint32_t definedPass = 0;
    SourceLine where;
};

enum class FrameKind { File, Macro, Repeat };

struct Frame {
    FrameKind kind = FrameKind::File;
    std::size_t ifBase = 0;        // conditionals open when the frame began; its own lie above
    std::uint32_t scope = 0;       // the label scope of a macro expansion or REPT repetition
    bool scopeHasSymbols = false;  // Macro and Repeat: if not, counted in emptyScopeFrames
    SourceLine calledFrom;         // Macro and Repeat: the call or the REPT line

    // File: its lines and the number of the line read last.
    std::uint32_t fileId = 0;
    LineReader reader;
    std::uint32_t lineNumber = 0;

    // Macro: the definition and the arguments of this call.
    const MacroDefinition* macro = nullptr;
    std::string argumentText;  // only grows; the arguments are its first argumentLength bytes
    std::size_t argumentLength = 0;
    std::vector<std::string_view> arguments;
    std::string expanded;  // holds the current body line with the arguments in place

    // Repeat: the body, the repetitions still to come after the current one.
    RecordedBlock body;
    std::uint64_t remaining = 0;

    std::size_t next = 0;  // Macro and Repeat: the next body line
};

}  // namespace asm6
