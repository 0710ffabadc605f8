// The program folder, the existence test and the start of hidden programs on POSIX: the folder
// of /proc/self/exe, stat(2), and posix_spawn of the argument vector itself (no shell) with the
// standard streams on /dev/null, waited for with waitpid without a time-out.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillbrook {

// The folder that holds the running executable (no trailing '/'), empty when it cannot be found.
std::string programFolder();

// Makes programFolder() the current directory; false (directory unchanged) when that fails.
bool enterProgramFolder();

// True when path (8-bit text, seen by the system as UTF-8) names an existing non-folder.
bool fileExists(const std::string& path);

// Starts program (path as given, not searched in PATH) with arguments, all 8-bit text seen as
// UTF-8, and waits for it. Exit status as the program gave it; 128 plus the signal number for
// a program killed by a signal.
ProgramResult runProgramHidden(const std::string& program,
                               const std::vector<std::string>& arguments);

}  // namespace quillbrook
