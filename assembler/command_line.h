// The command line of asm6: asm6 [options] SOURCE [OUTPUT [LISTING]]. Parsing is pure, so it
// is tested without running the program.
#pragma once

#include <string>
#include <vector>

namespace asm6 {

struct CommandLine {
    enum class Action { Assemble, Help, Bad } action = Action::Assemble;
    std::string error;  // for Bad
    bool quiet = false;
    bool listing = false;
    std::vector<std::string> defines;
    std::string source;
    std::string output;  // derived from source when not given
    std::string listingPath;
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

extern const char* const USAGE;

}  // namespace asm6
