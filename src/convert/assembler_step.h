// From the typed source path to the assembled image: the existence test, the derived image and
// listing paths, and the run of the bundled assembler.
#pragma once

#include <string>

#include "platform/platform.h"
#include "run/run_state.h"

namespace quillbrook {

// True when path names an existing entry that is not a folder. The empty path names nothing.
bool fileExists(Platform& platform, const std::string& path);

// imagePath and listingPath: sourcePath less its last four characters, whatever they are,
// followed by ".nes" and ".bas".
void deriveOutputPaths(RunState& state);

struct AssemblerRun {
    bool succeeded = false;   // started, ended with status 0
    std::string errorOutput;  // the start of what it wrote to standard error
};

// Runs the assembler with "-q", sourcePath and imagePath, each exactly one argument, and waits
// for it.
AssemblerRun runAssembler(Platform& platform, const RunState& state);

}  // namespace quillbrook
