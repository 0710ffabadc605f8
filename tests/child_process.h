// Starts a program for a test and waits for it, without a shell: each argument reaches the
// program as one word, whatever characters it holds. posix_spawn on POSIX systems,
// CreateProcessW with the converter's quoting on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillbrook {

struct ChildRun {
    bool started = false;
    int status = -1;  // the exit status; -1 when it did not start or did not exit normally
};

// Runs program with arguments (UTF-8) in folder, its input the null device and its standard
// output and standard error written to the files outFile and errFile (made afresh).
ChildRun runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder, const std::filesystem::path& outFile,
                  const std::filesystem::path& errFile);

}  // namespace quillbrook
