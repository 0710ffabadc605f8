/*
 * Both entry points build a fresh Context for the call, register the main source in its files and
 * hand the id to Context::run, which fills in the result. Only assembleFile can return before a
 * pass has run.
 */
#include "assembler.h"

#include "context.h"
#include "path_text.h"

namespace asm6 {

AssemblyResult assembleFile(const std::string& path, const std::string& displayName,
                            const AssembleOptions& options) {
    AssemblyResult result;
    Context ctx(options);
    std::uint32_t id = 0;
    LoadResult r = ctx.files.loadSource(path, displayName, id);
    if (r.status != LoadStatus::Ok) {
        result.errors.push_back({displayName, 0, loadFailureMessage(displayName, r), true, {}});
        result.errorCount = 1;
        result.sourceMissing = r.status == LoadStatus::Missing;
        return result;
    }
    ctx.run(id, result);
    return result;
}

AssemblyResult assembleText(const std::string& displayName, std::string text,
                            const AssembleOptions& options) {
    AssemblyResult result;
    Context ctx(options);
    std::uint32_t id = ctx.files.addText(displayName, parentFolder(displayName), std::move(text));
    ctx.run(id, result);
    return result;
}

}  // namespace asm6
