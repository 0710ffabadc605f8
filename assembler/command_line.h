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
    bool listExpansions = false;  // -L: the lines of macro and REPT expansions too
    std::vector<std::string> defines;
    std::string source;
    std::string output;  // derived from source when not given
    std::string listingPath;
    bool outputGiven = false;
    bool listingGiven = false;
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

// Takes source as the source file (asm6 final finds final.asm), with the names derived from it
// for an OUTPUT or LISTING not given.
void useSource(CommandLine& c, std::string source);

extern const char* const USAGE;

}  // namespace asm6
