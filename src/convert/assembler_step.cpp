#include "convert/assembler_step.h"

namespace quillbrook {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// A path that starts with '-' would be read as an option; "./" in front names the same file.
std::string asArgument(const std::string& path) {
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

// The length of path without the extension of its file name.
std::size_t stemLength(const std::string& path) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !isSeparator(path[nameStart - 1])) --nameStart;
    const std::size_t dot = path.rfind('.');
    // A dot that opens the name (".profile") starts no extension.
    if (dot == std::string::npos || dot < nameStart + 1) return path.size();
    return dot;
}

}  // namespace

bool fileExists(Platform& platform, const std::string& path) {
    return !path.empty() && platform.fileExists(path);
}

void deriveOutputPaths(RunState& state) {
    const std::string stem = state.sourcePath.substr(0, stemLength(state.sourcePath));
    state.imagePath = stem + ".nes";
    state.listingPath = stem + ".bas";
}

bool outputOverwritesSource(Platform& platform, const RunState& state) {
    const FileStamp source = platform.fileStamp(state.sourcePath);
    return sameFile(source, platform.fileStamp(state.imagePath)) ||
           sameFile(source, platform.fileStamp(state.listingPath));
}

AssemblerRun runAssembler(Platform& platform, const RunState& state) {
    const FileStamp before = platform.fileStamp(state.imagePath);
    ProgramResult result = platform.runProgramHidden(
        platform.assemblerPath(),
        {"-q", asArgument(state.sourcePath), asArgument(state.imagePath)});
    // An image that is not there, or is the one from before, is none of this assembly's.
    const FileStamp after = platform.fileStamp(state.imagePath);
    const bool newImage = after.exists && !sameState(before, after);
    AssemblerRun run;
    run.succeeded = result.started && !result.stopped && result.exitStatus == 0 && newImage;
    run.errorOutput = std::move(result.errorOutput);
    return run;
}

}  // namespace quillbrook
