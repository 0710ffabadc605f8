// From the typed source path to the assembled image: the existence test, the derived image and
// listing paths, and the run of the bundled assembler.
#pragma once

#include <string>

#include "platform/platform.h"
#include "step/run_state.h"

namespace quillbrook {

// True when path names an existing entry that is not a folder. The empty path names nothing.
bool fileExists(Platform& platform, const std::string& path);

// imagePath and listingPath: sourcePath with the extension of its file name (from the last '.'
// of the last path component on; '/' and '\\' both end a folder, and a '.' that starts the name
// opens no extension) replaced by ".nes" and ".bas", or with them appended when the name has
// none: "prog.s" gives "prog.nes", "abc" gives "abc.nes", "work/a.s" gives "work/a.nes".
void deriveOutputPaths(RunState& state);

// True when imagePath or listingPath names the source file itself: another spelling of it, a
// link to it, or the same name.
bool outputOverwritesSource(Platform& platform, const RunState& state);

struct AssemblerRun {
    // Started, not stopped, ended with status 0, and left an image at imagePath that was not
    // there before it ran (a new file, or the old one changed).
    bool succeeded = false;
    std::string errorOutput;  // the start of what it wrote to standard error
};

// Runs the assembler with "-q", sourcePath and imagePath, each exactly one argument ("./" in
// front of a path that starts with '-', so that it is never an option), and waits for it.
AssemblerRun runAssembler(Platform& platform, const RunState& state);

}  // namespace quillbrook
