#include "convert/assembler_step.h"

namespace quillbrook {

bool fileExists(Platform& platform, const std::string& path) {
    return !path.empty() && platform.fileExists(path);
}

void deriveOutputPaths(RunState& state) {
    const std::string& source = state.sourcePath;
    const std::string stem = source.size() > 4 ? source.substr(0, source.size() - 4) : "";
    state.imagePath = stem + ".nes";
    state.listingPath = stem + ".bas";
}

AssemblerRun runAssembler(Platform& platform, const RunState& state) {
    ProgramResult result = platform.runProgramHidden(platform.assemblerPath(),
                                                     {"-q", state.sourcePath, state.imagePath});
    AssemblerRun run;
    run.succeeded = result.started && !result.stopped && result.exitStatus == 0;
    run.errorOutput = std::move(result.errorOutput);
    return run;
}

}  // namespace quillbrook
