// The program folder, the existence test and the start of hidden programs on Windows: the
// folder of GetModuleFileNameW, GetFileAttributesW, and CreateProcessW of the program itself
// (no command interpreter) with a command line that CommandLineToArgvW and the C runtime read
// back as exactly the arguments given, no window, standard input and output on NUL and
// standard error read through a pipe; waited for without a time-out but with an eye on the
// end request.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillbrook {

// Makes the folder of the running executable the current directory; false (directory
// unchanged) when that fails.
bool enterProgramFolder();

// True when path (8-bit text) names an existing entry that is not a folder; '/' is read as
// the separator '\'.
bool fileExists(const std::string& path);

// Starts program (relative to the current directory; ".exe" added when its last part has no
// extension) with arguments, all 8-bit text, and waits for it. Exit status as
// GetExitCodeProcess gives it. When stopRequested answers true while it runs, the program is
// ended with TerminateProcess, and the result says stopped.
ProgramResult runProgramHidden(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::function<bool()>& stopRequested = {});

}  // namespace quillbrook
