/*
 * Turns the arguments into a CommandLine in one walk: options are taken wherever they stand before
 * "--", and the rest are gathered in order as source, output and listing. Mistakes come back as
 * action Bad with a message, and nothing is printed here. useSource derives the names not given,
 * and can be called again with another source because outputGiven and listingGiven protect those
 * that were.
 */
#include "command_line.h"

#include "path_text.h"
#include "scanner.h"

namespace asm6 {

const char* const USAGE =
    "usage: asm6 [options] SOURCE [OUTPUT [LISTING]]\n"
    "Assembles a 6502 source in asm6 syntax. OUTPUT defaults to SOURCE's name with .bin.\n"
    "A SOURCE that does not exist is looked for with .asm added.\n"
    "options:\n"
    "  -q               print nothing unless there is an error (warnings still show)\n"
    "  -l               also write a listing (default: SOURCE's name with .lst)\n"
    "  -L               the same, with the lines of macro and REPT expansions\n"
    "  -d NAME, -dNAME  define NAME as 1 before assembling (for IFDEF)\n"
    "  -?, -h, --help   show this help\n"
    "  --               end of the options: every later argument is a file name\n"
    "exit status: 0 success, 1 errors in the source, 2 bad command line\n";

namespace {

bool validName(const std::string& name) {
    if (name.empty() || !isNameStart(name[0])) return false;
    for (char c : name) {
        if (!isNameChar(c) && c != '@') return false;
    }
    return true;
}

// Starts from a new CommandLine, so options read before the mistake are dropped.
CommandLine bad(std::string error) {
    CommandLine c;
    c.action = CommandLine::Action::Bad;
    c.error = std::move(error);
    return c;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short for an option and counts as a file name. So does an empty
        // argument, which is refused at the end.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "-?" || a == "-h" || a == "--help") {
            // Returns at once, so later arguments are not checked; a bad one before it has already
            // ended the parse.
            c.action = CommandLine::Action::Help;
            return c;
        } else if (a == "-q") {
            c.quiet = true;
        } else if (a == "-l") {
            c.listing = true;
        } else if (a == "-L") {
            c.listing = true;
            c.listExpansions = true;
        } else if (a.rfind("-d", 0) == 0) {
            // "-dDEBUG" leaves DEBUG here. "-d DEBUG" leaves nothing, and the next argument is
            // taken and stepped over, so it is not read again as a file name.
            std::string name = a.substr(2);
            if (name.empty()) {
                if (i + 1 >= args.size()) return bad("-d needs a name");
                name = args[++i];
            }
            if (!validName(name)) return bad("-d: not a valid name: '" + name + "'");
            c.defines.push_back(name);
        } else {
            return bad("unknown option '" + a + "'");
        }
    }
    if (positional.empty()) return bad("no source file given");
    if (positional.size() > 3) return bad("too many arguments");
    c.outputGiven = positional.size() > 1;
    c.listingGiven = positional.size() > 2;
    if (c.outputGiven) c.output = positional[1];
    if (c.listingGiven) {
        // A third file name asks for the listing even without -l.
        c.listing = true;
        c.listingPath = positional[2];
    }
    // Has to follow the two given flags, as it overwrites the names they do not mark.
    useSource(c, positional[0]);
    // Catches names given as empty arguments, such as "" for OUTPUT.
    if (c.source.empty() || c.output.empty() || c.listingPath.empty())
        return bad("empty file name");
    return c;
}

void useSource(CommandLine& c, std::string source) {
    c.source = std::move(source);
    if (!c.outputGiven) c.output = withExtension(c.source, ".bin");
    if (!c.listingGiven) c.listingPath = withExtension(c.source, ".lst");
}

}  // namespace asm6
