// The program folder, the existence test and the start of hidden programs on POSIX: the folder
// of /proc/self/exe, stat(2), and vfork and execve of the argument vector itself (no shell) with
// the standard input and output on /dev/null and standard error read through a pipe, waited for
// without a time-out but with an eye on the end request.
#pragma once

#include <functional>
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
// UTF-8, standard input and output on /dev/null and standard error into a pipe, and waits for
// it. Exit status as the program gave it; 128 plus the signal number for a program killed by a
// signal. When stopRequested answers true while it runs, the program gets SIGTERM, then SIGKILL
// after one second, and the result says stopped.
ProgramResult runProgramHidden(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::function<bool()>& stopRequested = {});

}  // namespace quillbrook
