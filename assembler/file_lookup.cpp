// Where an INCLUDE or INCBIN name leads: the current folder first, then the folder of the file
// that names it, as asm6 looks; when neither has it, the one file whose name differs only in
// letter case (projects made on Windows), with a warning.
#include <vector>

#include "context.h"
#include "host_files.h"
#include "path_text.h"

namespace asm6 {

namespace {

// path with each part that does not exist replaced by the only name of its folder that equals
// it ignoring case; false when a part has no such name, or more than one.
bool matchIgnoringCase(const std::string& path, std::string& found) {
    std::size_t p = 0;
    found.clear();
    while (p < path.size() && isPathSeparator(path[p])) found += path[p++];
    std::vector<std::string> names;
    while (p < path.size()) {
        std::size_t end = p;
        while (end < path.size() && !isPathSeparator(path[end])) ++end;
        std::string part = path.substr(p, end - p);
        std::string exact = found + part;
        if (part == "." || part == ".." || statPath(exact).kind != PathKind::Missing) {
            found = exact;
        } else {
            if (!listFolder(found.empty() ? "." : found, names)) return false;
            const std::string* match = nullptr;
            for (const std::string& name : names) {
                if (!equalsIgnoreCase(name, part)) continue;
                if (match != nullptr) return false;  // two candidates: no guess
                match = &name;
            }
            if (match == nullptr) return false;
            found += *match;
        }
        p = end;
        if (p < path.size()) {
            found += '/';
            while (p < path.size() && isPathSeparator(path[p])) ++p;
        }
    }
    return true;
}

}  // namespace

bool Context::locateFile(const std::string& name, std::string& path, std::string& shown) {
    const SourceFile& includer = files.get(current.fileId);
    struct Candidate {
        std::string path, shown;
    };
    std::vector<Candidate> candidates{{name, normalPath(name)}};
    if (!isAbsolutePath(name) && !includer.folder.empty()) {
        candidates.push_back({joinPath(includer.folder, name),
                              normalPath(joinPath(parentFolder(includer.displayName), name))});
    }
    for (const Candidate& c : candidates) {
        if (statPath(c.path).kind != PathKind::Missing) {
            path = c.path;
            shown = c.shown;
            return true;
        }
    }
    path = candidates.back().path;  // for the message of a failed load
    shown = candidates.back().shown;
    std::string match, first;
    int matches = 0;
    for (const Candidate& c : candidates) {
        if (!matchIgnoringCase(c.path, match)) continue;
        if (matches > 0 && sameFile(match, first)) continue;
        if (++matches == 1) first = match;
    }
    if (matches != 1) return false;
    warning(quoteSource(name) + " not found; using " + quoteSource(first) +
            ", whose name differs only in letter case");
    path = first;
    shown = normalPath(first);
    return true;
}

}  // namespace asm6
