// Files the assembly reads: sources (for the main file and INCLUDE) and binaries (INCBIN). A
// source is checked once and then read line by line in every pass (see line_reader.h), so that
// big sources cost no memory; a binary is read whole, once. A source is known by a number (its
// fileId) that messages use to name it; the same file always gets the same number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host_files.h"

namespace asm6 {

struct SourceFile {
    std::string displayName;  // as messages show it
    std::string folder;       // where its INCLUDEs are looked for
    std::string identity;     // the canonical path; empty for text given directly, and for
                              // the first file until a second is loaded
    std::string path;         // where to read it, unless inMemory
    PathStatus status;        // what the system said of path when it was checked
    bool inMemory = false;
    std::string text;  // when inMemory
};

enum class LoadStatus { Ok, Missing, Folder, NotRegular, TooLarge, ReadFailed };

struct LoadResult {
    LoadStatus status = LoadStatus::Ok;
    std::string detail;  // the system's words for a failed read
};

// The message for a failed load of `name`, such as "cannot open 'x.asm': no such file".
std::string loadFailureMessage(std::string_view name, const LoadResult& result);

class SourceFiles {
  public:
    // Adds a source whose text the caller gives; includes resolve against folder.
    std::uint32_t addText(std::string displayName, std::string folder, std::string text);
    // Checks that a source file can be read (or finds it checked before). On success id is its
    // number.
    LoadResult loadSource(const std::string& path, std::string displayName, std::uint32_t& id);
    const SourceFile& get(std::uint32_t id) const { return *files_[id]; }
    const std::string& displayName(std::uint32_t id) const { return files_[id]->displayName; }

    // The bytes of a binary file, which may not be larger than the output may grow (checked
    // before reading, so a huge file is never read). bytes stays valid for the whole assembly.
    LoadResult loadBinary(const std::string& path, std::uint64_t& fileSize,
                          const std::string*& bytes);

    // The bytes of all sources checked so far (each file once).
    std::uint64_t sourceBytes() const { return sourceBytes_; }
    // Every file on disk the assembly has read: sources and binaries.
    std::vector<FileRead> filesRead() const;

  private:
    // Resolves the identity of the first file, loaded without one.
    void identifyFirstFile();

    std::vector<std::unique_ptr<SourceFile>> files_;
    std::unordered_map<std::string, std::uint32_t> byIdentity_;
    std::unordered_map<std::string, std::string> binaries_;
    std::vector<FileRead> binariesRead_;  // as first opened
    std::size_t loadedBinaryBytes_ = 0;
    std::uint64_t sourceBytes_ = 0;
    bool firstUnidentified_ = false;
};

}  // namespace asm6
