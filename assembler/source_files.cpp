/*
 * Keeps the files a program is made of: sources as numbered entries, binaries as bytes held in
 * memory. A source from disk is only checked and recorded when it is loaded, while a binary is
 * read at once. Both are looked up by resolved path, so a file reached by two spellings is kept
 * once. Failures come back as a LoadResult, which loadFailureMessage turns into words, and
 * filesRead lists what was taken from disk.
 */
#include "source_files.h"

#include <cstdio>

#include "assembly_limits.h"
#include "host_files.h"
#include "line_reader.h"
#include "path_text.h"

namespace asm6 {

namespace {

std::string identityOf(const std::string& path) { return resolvedPath(path); }

// Checks that path is a regular file no larger than limit; status is what the system says of it.
LoadResult check(const std::string& path, std::size_t limit, PathStatus& status) {
    status = statPath(path);
    switch (status.kind) {
        case PathKind::Missing:
            return {LoadStatus::Missing, status.error};
        case PathKind::Unreadable:
            return {LoadStatus::ReadFailed, status.error};
        case PathKind::Folder:
            return {LoadStatus::Folder, {}};
        case PathKind::Other:
            return {LoadStatus::NotRegular, {}};
        case PathKind::Regular:
            break;
    }
    // Checked at full width before readWhole narrows the size to std::size_t.
    if (status.size > limit) return {LoadStatus::TooLarge, {}};
    return {};
}

LoadResult readWhole(const std::string& path, std::size_t limit, std::string& out,
                     PathStatus& status) {
    LoadResult result = check(path, limit, status);
    if (result.status != LoadStatus::Ok) return result;
    std::FILE* file = openForReading(path);
    if (file == nullptr) return {LoadStatus::ReadFailed, "cannot open"};
    // The size found by check bounds the read, so a file that grows in between cannot pass limit;
    // one that shrinks is cut to the bytes read.
    out.resize(static_cast<std::size_t>(status.size));
    std::size_t got = std::fread(out.data(), 1, out.size(), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    out.resize(got);
    if (failed) return {LoadStatus::ReadFailed, "read error"};
    return {};
}

}  // namespace

// Only Missing and ReadFailed carry a detail; Ok gives an empty message.
std::string loadFailureMessage(std::string_view name, const LoadResult& result) {
    std::string quoted = "'" + std::string(name) + "'";
    switch (result.status) {
        case LoadStatus::Missing:
            return "cannot open " + quoted + ": " + result.detail;
        case LoadStatus::Folder:
            return "cannot read " + quoted + ": it is a folder";
        case LoadStatus::NotRegular:
            return "cannot read " + quoted + ": not a regular file";
        case LoadStatus::TooLarge:
            return "cannot read " + quoted + ": file too large";
        case LoadStatus::ReadFailed:
            return "cannot read " + quoted + ": " + result.detail;
        case LoadStatus::Ok:
            break;
    }
    return {};
}

// The id is the index in files_. Text given this way gets no identity, so adding the same text
// twice makes two entries.
std::uint32_t SourceFiles::addText(std::string displayName, std::string folder, std::string text) {
    auto file = std::make_unique<SourceFile>();
    file->displayName = std::move(displayName);
    file->folder = std::move(folder);
    sourceBytes_ += text.size();
    file->text = std::move(text);
    file->inMemory = true;
    files_.push_back(std::move(file));
    return static_cast<std::uint32_t>(files_.size() - 1);
}

LoadResult SourceFiles::loadSource(const std::string& path, std::string displayName,
                                   std::uint32_t& id) {
    // The first file's identity is needed only to tell whether a later one is the same file:
    // a program of one file never has its path resolved (a readlink per part of the path).
    const bool first = files_.empty();
    std::string identity;
    if (!first) {
        // Must come before the lookup, or a second load of the first file would not be found and
        // would get a new id.
        identifyFirstFile();
        identity = identityOf(path);
        if (auto it = byIdentity_.find(identity); it != byIdentity_.end()) {
            // The entry keeps the display name of its first load, and its size is not counted
            // again.
            id = it->second;
            return {};
        }
    }
    PathStatus status;
    LoadResult result = check(path, MAX_SOURCE_FILE_BYTES, status);
    if (result.status != LoadStatus::Ok) return result;
    sourceBytes_ += status.size;
    auto file = std::make_unique<SourceFile>();
    file->displayName = std::move(displayName);
    file->folder = parentFolder(path);
    // Copied, because the map takes the string itself below. For the first file it is filled in by
    // identifyFirstFile.
    file->identity = identity;
    file->path = path;
    file->status = std::move(status);
    files_.push_back(std::move(file));
    id = static_cast<std::uint32_t>(files_.size() - 1);
    if (first) {
        firstUnidentified_ = true;
    } else {
        byIdentity_.emplace(std::move(identity), id);
    }
    return {};
}

void SourceFiles::identifyFirstFile() {
    if (!firstUnidentified_) return;
    firstUnidentified_ = false;
    SourceFile& file = *files_.front();
    file.identity = identityOf(file.path);
    // The flag is set only when files_ was empty before the load, so the file is at index 0.
    byIdentity_.emplace(file.identity, 0);
}

// Sources come first in order of their ids, then binaries in the order they were read, each with
// the status found when it was loaded.
std::vector<FileRead> SourceFiles::filesRead() const {
    std::vector<FileRead> read;
    for (const auto& file : files_) {
        if (!file->inMemory) read.push_back({file->path, file->status});
    }
    read.insert(read.end(), binariesRead_.begin(), binariesRead_.end());
    return read;
}

// A binary already held is returned without touching its contents on disk or the total. On failure
// fileSize and bytes are left as they were.
LoadResult SourceFiles::loadBinary(const std::string& path, std::uint64_t& fileSize,
                                   const std::string*& bytes) {
    std::string identity = identityOf(path);
    auto it = binaries_.find(identity);
    if (it == binaries_.end()) {
        std::string data;
        // The output can never hold more, so a larger file fails here without being read.
        std::size_t room = MAX_LOADED_BINARY_BYTES - loadedBinaryBytes_;
        PathStatus status;
        LoadResult result =
            readWhole(path, room < MAX_OUTPUT_BYTES ? room : MAX_OUTPUT_BYTES, data, status);
        if (result.status != LoadStatus::Ok) return result;
        loadedBinaryBytes_ += data.size();
        binariesRead_.push_back({path, std::move(status)});
        it = binaries_.emplace(std::move(identity), std::move(data)).first;
    }
    // Points at the stored string, not at a copy, so the caller must not use it after this object
    // is gone.
    bytes = &it->second;
    fileSize = it->second.size();
    return {};
}

}  // namespace asm6
