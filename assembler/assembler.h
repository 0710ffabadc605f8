// The assembler as a library: a source in asm6 syntax in, the assembled bytes (or the errors)
// out. Nothing is written to disk here; see output_file.h for that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "host_files.h"

namespace asm6 {

struct AssembleOptions {
    std::vector<std::string> defines;  // names set to 1 before the first line (-d)
    bool listing = false;              // also produce the listing text
    bool listExpansions = false;       // with the lines of macro and REPT expansions
};

struct AssemblyResult {
    bool ok = false;
    std::vector<std::uint8_t> output;
    std::vector<Diagnostic> errors;    // at most MAX_REPORTED_ERRORS, in source order
    std::size_t errorCount = 0;        // all of them, also those not kept
    std::vector<Diagnostic> warnings;  // of the last pass, at most MAX_REPORTED_ERRORS
    std::size_t warningCount = 0;
    std::string listing;  // when asked for and ok
    int passes = 0;
    std::vector<FileRead> filesRead;  // every source and binary read from disk
    bool sourceMissing = false;       // assembleFile found nothing at its path
};

// Assembles the file at path; messages name it as displayName (the path as the user gave it).
AssemblyResult assembleFile(const std::string& path, const std::string& displayName,
                            const AssembleOptions& options);

// Assembles text as if it were the file displayName; INCLUDE and INCBIN resolve against the
// folder of displayName.
AssemblyResult assembleText(const std::string& displayName, std::string text,
                            const AssembleOptions& options);

}  // namespace asm6
