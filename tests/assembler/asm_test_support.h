// Helpers shared by the assembler tests: byte strings written as hex, assembling a text, a
// temporary folder with files, and running the real asm6 program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assembler.h"
#include "temp_folder.h"

namespace asm6_test {

// "A9 01 00*3" -> {0xA9, 0x01, 0, 0, 0}: pairs of hex digits, "XX*N" repeats a byte N times.
std::vector<std::uint8_t> hexBytes(std::string_view text);
std::string toHex(const std::vector<std::uint8_t>& bytes);

asm6::AssemblyResult assembleSource(std::string text, const asm6::AssembleOptions& options = {});

// Every error as "LINE: MESSAGE", one per line, for failure output and comparisons.
std::string errorText(const asm6::AssemblyResult& result);

// The temporary folder of every C++ test.
using quillbrook::TempFolder;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built asm6 with the given arguments in folder, without a shell; its outputs pass
// through the files .stdout and .stderr there, removed afterwards.
ProgramRun runAsm6(const std::filesystem::path& folder, const std::vector<std::string>& args);

}  // namespace asm6_test
