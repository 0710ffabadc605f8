/*
 * Lets the assembler tests write expected bytes as text, assemble in memory and run the real
 * program. hexBytes and toHex convert in opposite directions, but toHex writes out repeated bytes
 * instead of folding them. assembleSource works inside the test process, while runAsm6 starts a
 * child whose output passes through two fixed file names in the folder, so runs that overlap need
 * separate folders.
 */
#include "asm_test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "child_process.h"

namespace asm6_test {

namespace fs = std::filesystem;

std::vector<std::uint8_t> hexBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t p = 0;
    while (p < text.size()) {
        if (text[p] == ' ') {
            ++p;
            continue;
        }
        // std::stoi throws when the pair does not start with a hex digit, so a mistyped
        // expectation fails the test.
        std::uint8_t byte =
            static_cast<std::uint8_t>(std::stoi(std::string(text.substr(p, 2)), nullptr, 16));
        p += 2;
        std::size_t count = 1;
        if (p < text.size() && text[p] == '*') {
            // For "00*3" p is at the star and end stops past the 3, so the count is 3 and the scan
            // resumes at end.
            std::size_t end = p + 1;
            while (end < text.size() && text[end] != ' ') ++end;
            count = std::stoul(std::string(text.substr(p + 1, end - p - 1)));
            p = end;
        }
        out.insert(out.end(), count, byte);
    }
    return out;
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buffer[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buffer;
    }
    return out;
}

asm6::AssemblyResult assembleSource(std::string text, const asm6::AssembleOptions& options) {
    return asm6::assembleText("test.asm", std::move(text), options);
}

std::string errorText(const asm6::AssemblyResult& result) {
    std::string out;
    for (const asm6::Diagnostic& d : result.errors) {
        out += std::to_string(d.line) + ": " + d.message + "\n";
    }
    return out;
}

namespace {

#if defined(_WIN32)
// Lines as a POSIX program prints them: Windows' C runtime ends them in CR LF.
std::string unixLines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}
#else
std::string unixLines(std::string text) { return text; }
#endif

std::string slurp(const fs::path& p) {
    // Binary mode leaves line ends as the child wrote them, for unixLines to handle. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Started directly, as the converter starts it: no command interpreter, so the arguments
// need no quoting for one.
ProgramRun runAsm6(const fs::path& folder, const std::vector<std::string>& args) {
    const fs::path outFile = folder / ".stdout", errFile = folder / ".stderr";
    const quillbrook::ChildRun child =
        quillbrook::runChild(ASM6_PATH, args, folder, outFile, errFile);
    ProgramRun run;
    run.status = child.status;
    run.out = unixLines(slurp(outFile));
    run.err = unixLines(slurp(errFile));
    // With an error_code, a removal that fails does not throw, and the output already read is
    // still returned.
    std::error_code ec;
    fs::remove(outFile, ec);
    fs::remove(errFile, ec);
    return run;
}

}  // namespace asm6_test
