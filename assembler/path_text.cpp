/*
 * Takes paths apart and rebuilds them as text alone, returning new strings. What counts as a
 * separator is asked of isPathSeparator, but a separator that has to be added is '/'. Finding a
 * folder and changing an extension share one search for the last part, so both split a path at the
 * same point.
 */
#include "path_text.h"

#include <vector>

#include "host_files.h"

namespace asm6 {

namespace {

// Where the last part of path starts.
std::size_t lastPartStart(std::string_view path) {
    std::size_t i = path.size();
    while (i > 0 && !isPathSeparator(path[i - 1])) --i;
    return i;
}

}  // namespace

std::string parentFolder(std::string_view path) {
    std::size_t start = lastPartStart(path);
    if (start == 0) return {};
    std::size_t end = start;
    while (end > 1 && isPathSeparator(path[end - 1])) --end;  // keep a root separator
    return std::string(path.substr(0, end));
}

std::string joinPath(std::string_view folder, std::string_view relative) {
    if (folder.empty() || isAbsolutePath(relative)) return std::string(relative);
    std::string joined(folder);
    if (!isPathSeparator(joined.back())) joined += '/';
    joined += relative;
    return joined;
}

std::string normalPath(std::string_view path) {
    std::string root;
    std::size_t p = 0;
    while (p < path.size() && isPathSeparator(path[p])) ++p;
    if (p > 0) root = "/";
    std::vector<std::string_view> parts;
    while (p < path.size()) {
        std::size_t end = p;
        while (end < path.size() && !isPathSeparator(path[end])) ++end;
        std::string_view part = path.substr(p, end - p);
        // A ".." takes out the name before it. With no name to take, it stays in a relative path
        // and is dropped after a root: "../a/../../b" gives "../../b", and "/../a" gives "/a".
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (root.empty()) {
                parts.push_back(part);
            }
        } else if (part != ".") {
            parts.push_back(part);
        }
        p = end;
        while (p < path.size() && isPathSeparator(path[p])) ++p;
    }
    std::string normal = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) normal += '/';
        normal += parts[i];
    }
    if (normal.empty() && !path.empty()) normal = ".";
    return normal;
}

std::string withExtension(std::string_view path, std::string_view extension) {
    std::size_t start = lastPartStart(path);
    std::string_view part = path.substr(start);
    std::size_t dot = part.rfind('.');
    std::size_t keep = path.size();
    // A dot that starts the part begins a name, so ".asm" with ".bin" gives ".asm.bin". ".." needs
    // a test of its own because its last dot is at 1.
    if (dot != std::string_view::npos && dot > 0 && part != "..") keep = start + dot;
    std::string result(path.substr(0, keep));
    result += extension;
    return result;
}

}  // namespace asm6
