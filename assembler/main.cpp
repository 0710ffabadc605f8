// asm6: the bundled 6502 assembler. See command_line.h for the command line.
#include <cstdio>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "assembler.h"
#include "command_line.h"
#include "host_files.h"
#include "output_file.h"

namespace {

// The heap is grown in large steps and not shrunk while the program runs: every change of its
// size is a system call of a few microseconds, and memory handed back only to be touched again
// costs a page fault a page. What is reserved and never touched costs nothing.
void growTheHeapInLargeSteps() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

// An OUTPUT or LISTING that names a file the assembly read would destroy it: refused before
// anything is written. status is what statPath says of target.
bool namesAnInput(const std::string& target, const asm6::PathStatus& status,
                  const asm6::AssemblyResult& result, const char* what) {
    for (const asm6::FileRead& input : result.filesRead) {
        if (asm6::sameFile(target, status, input.path, input.status)) {
            std::fprintf(stderr, "%s: error: the %s names '%s', a file the assembly reads\n",
                         target.c_str(), what, input.path.c_str());
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    growTheHeapInLargeSteps();
    std::vector<std::string> args = asm6::hostArguments(argc, argv);
    asm6::CommandLine cl = asm6::parseCommandLine(args);
    if (cl.action == asm6::CommandLine::Action::Help) {
        std::fputs(asm6::USAGE, stdout);
        return 0;
    }
    if (cl.action == asm6::CommandLine::Action::Bad) {
        std::fprintf(stderr, "asm6: %s\n%s", cl.error.c_str(), asm6::USAGE);
        return 2;
    }
    asm6::AssembleOptions options;
    options.defines = cl.defines;
    options.listing = cl.listing;
    options.listExpansions = cl.listExpansions;
    // The source's one look at its path also tells whether it is missing.
    asm6::AssemblyResult result = asm6::assembleFile(cl.source, cl.source, options);
    if (result.sourceMissing &&
        asm6::statPath(cl.source + ".asm").kind == asm6::PathKind::Regular) {
        asm6::useSource(cl, cl.source + ".asm");  // "asm6 final" assembles final.asm
        result = asm6::assembleFile(cl.source, cl.source, options);
    }
    for (const asm6::Diagnostic& d : result.warnings) {
        std::fprintf(stderr, "%s\n", asm6::formatWarning(d).c_str());
    }
    if (result.warningCount > result.warnings.size()) {
        std::string more = std::to_string(result.warningCount - result.warnings.size());
        std::fprintf(stderr, "asm6: %s more warnings not shown\n", more.c_str());
    }
    // One look at each target serves the check against the inputs and the writing.
    asm6::PathStatus outputStatus = asm6::statPath(cl.output);
    asm6::PathStatus listingStatus;
    if (cl.listing) listingStatus = asm6::statPath(cl.listingPath);
    bool clash = namesAnInput(cl.output, outputStatus, result, "output");
    if (cl.listing && namesAnInput(cl.listingPath, listingStatus, result, "listing")) clash = true;
    if (!result.ok) {
        for (const asm6::Diagnostic& d : result.errors) {
            std::fprintf(stderr, "%s\n", asm6::formatDiagnostic(d).c_str());
        }
        if (result.errorCount > result.errors.size()) {
            std::string more = std::to_string(result.errorCount - result.errors.size());
            std::fprintf(stderr, "asm6: %s more errors not shown\n", more.c_str());
        }
        return 1;
    }
    if (clash) return 1;
    std::string why;
    std::string_view bytes(reinterpret_cast<const char*>(result.output.data()),
                           result.output.size());
    if (!asm6::writeFileWhole(cl.output, outputStatus, bytes, why)) {
        std::fprintf(stderr, "%s: error: cannot write the output: %s\n", cl.output.c_str(),
                     why.c_str());
        return 1;
    }
    if (cl.listing && !asm6::writeFileWhole(cl.listingPath, listingStatus, result.listing, why)) {
        std::fprintf(stderr, "%s: error: cannot write the listing: %s\n", cl.listingPath.c_str(),
                     why.c_str());
        return 1;
    }
    if (!cl.quiet) {
        std::string size = std::to_string(result.output.size());
        std::printf("%s: %s bytes\n", cl.output.c_str(), size.c_str());
    }
    return 0;
}
