// Feeds arbitrary bytes to the assembler as a source. Any crash, sanitizer report, hang or
// runaway memory is a bug; errors in the source are the expected outcome.
#include <cstddef>
#include <cstdint>
#include <string>

#include "assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    asm6::AssembleOptions options;
    options.listing = size > 0 && (data[0] & 1);
    std::string text(reinterpret_cast<const char*>(data), size);
    asm6::AssemblyResult r = asm6::assembleText("fuzz.asm", std::move(text), options);
    if (r.errors.size() > 20) __builtin_trap();
    if (!r.ok && !r.output.empty()) __builtin_trap();
    return 0;
}
