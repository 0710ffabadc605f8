#include "source_files.h"

#include <fstream>
#include <system_error>

#include "assembly_limits.h"

namespace asm6 {

namespace fs = std::filesystem;

namespace {

std::string identityOf(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) canonical = fs::absolute(path, ec);
    return canonical.generic_string();
}

// Checks that path is a readable regular file no larger than limit and reads it whole.
LoadResult readWhole(const fs::path& path, std::size_t limit, std::string& out) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return {LoadStatus::Missing, "no such file"};
    if (ec) return {LoadStatus::ReadFailed, ec.message()};
    if (fs::is_directory(status)) return {LoadStatus::Folder, {}};
    if (!fs::is_regular_file(status)) return {LoadStatus::NotRegular, {}};
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return {LoadStatus::ReadFailed, ec.message()};
    if (size > limit) return {LoadStatus::TooLarge, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {LoadStatus::ReadFailed, "cannot open"};
    out.resize(static_cast<std::size_t>(size));
    in.read(out.data(), static_cast<std::streamsize>(size));
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return {LoadStatus::ReadFailed, "read error"};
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
    std::string text;
    std::size_t room = MAX_LOADED_SOURCE_BYTES - loadedBytes_;
    LoadResult result =
        readWhole(path, room < MAX_SOURCE_FILE_BYTES ? room : MAX_SOURCE_FILE_BYTES, text);
    if (result.status != LoadStatus::Ok) return result;
    loadedBytes_ += text.size();
    auto file = std::make_unique<SourceFile>();
    file->displayName = std::move(displayName);
    file->folder = path.parent_path();
    file->identity = identity;
    file->text = std::move(text);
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
        std::size_t room = MAX_LOADED_SOURCE_BYTES - loadedBytes_;
        LoadResult result =
            readWhole(path, room < MAX_OUTPUT_BYTES ? room : MAX_OUTPUT_BYTES, data);
        if (result.status != LoadStatus::Ok) return result;
        loadedBytes_ += data.size();
        it = binaries_.emplace(std::move(identity), std::move(data)).first;
    }
    bytes = &it->second;
    fileSize = it->second.size();
    return {};
}

}  // namespace asm6
