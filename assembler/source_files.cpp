#include "source_files.h"

#include <cstdio>
#include <system_error>

#include "assembly_limits.h"
#include "line_reader.h"

namespace asm6 {

namespace fs = std::filesystem;

namespace {

std::string identityOf(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) canonical = fs::absolute(path, ec);
    return canonical.generic_string();
}

// Checks that path is a regular file no larger than limit; size is its size.
LoadResult check(const fs::path& path, std::size_t limit, std::uintmax_t& size) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return {LoadStatus::Missing, "no such file"};
    if (ec) return {LoadStatus::ReadFailed, ec.message()};
    if (fs::is_directory(status)) return {LoadStatus::Folder, {}};
    if (!fs::is_regular_file(status)) return {LoadStatus::NotRegular, {}};
    size = fs::file_size(path, ec);
    if (ec) return {LoadStatus::ReadFailed, ec.message()};
    if (size > limit) return {LoadStatus::TooLarge, {}};
    return {};
}

LoadResult readWhole(const fs::path& path, std::size_t limit, std::string& out) {
    std::uintmax_t size = 0;
    LoadResult result = check(path, limit, size);
    if (result.status != LoadStatus::Ok) return result;
    std::FILE* file = openForReading(path);
    if (file == nullptr) return {LoadStatus::ReadFailed, "cannot open"};
    out.resize(static_cast<std::size_t>(size));
    std::size_t got = std::fread(out.data(), 1, out.size(), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    out.resize(got);
    if (failed) return {LoadStatus::ReadFailed, "read error"};
    return {};
}

}  // namespace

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

std::uint32_t SourceFiles::addText(std::string displayName, fs::path folder, std::string text) {
    auto file = std::make_unique<SourceFile>();
    file->displayName = std::move(displayName);
    file->folder = std::move(folder);
    file->text = std::move(text);
    file->inMemory = true;
    files_.push_back(std::move(file));
    return static_cast<std::uint32_t>(files_.size() - 1);
}

LoadResult SourceFiles::loadSource(const fs::path& path, std::string displayName,
                                   std::uint32_t& id) {
    std::string identity = identityOf(path);
    if (auto it = byIdentity_.find(identity); it != byIdentity_.end()) {
        id = it->second;
        return {};
    }
    std::uintmax_t size = 0;
    LoadResult result = check(path, MAX_SOURCE_FILE_BYTES, size);
    if (result.status != LoadStatus::Ok) return result;
    auto file = std::make_unique<SourceFile>();
    file->displayName = std::move(displayName);
    file->folder = path.parent_path();
    file->identity = identity;
    file->path = path;
    files_.push_back(std::move(file));
    id = static_cast<std::uint32_t>(files_.size() - 1);
    byIdentity_.emplace(std::move(identity), id);
    return {};
}

LoadResult SourceFiles::loadBinary(const fs::path& path, std::uint64_t& fileSize,
                                   const std::string*& bytes) {
    std::string identity = identityOf(path);
    auto it = binaries_.find(identity);
    if (it == binaries_.end()) {
        std::string data;
        // The output can never hold more, so a larger file fails here without being read.
        std::size_t room = MAX_LOADED_BINARY_BYTES - loadedBinaryBytes_;
        LoadResult result =
            readWhole(path, room < MAX_OUTPUT_BYTES ? room : MAX_OUTPUT_BYTES, data);
        if (result.status != LoadStatus::Ok) return result;
        loadedBinaryBytes_ += data.size();
        it = binaries_.emplace(std::move(identity), std::move(data)).first;
    }
    bytes = &it->second;
    fileSize = it->second.size();
    return {};
}

}  // namespace asm6
