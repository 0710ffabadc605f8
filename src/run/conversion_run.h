// The single run of the tool: start-up, the three questions, the assembler, the image reader
// and the listing writer, in one fixed order that never loops back; then the report of the
// outcome in one line, the closing of every file and the end-of-run pause.
#pragma once

#include "platform/platform.h"
#include "run/console.h"

namespace quillbrook {

inline constexpr std::string_view WINDOW_TITLE = "quillbrook.exe";
inline constexpr std::string_view SOURCE_PROMPT = "Assembly File (example.asm): ";
inline constexpr std::string_view VERSION_PROMPT =
    "Family Basic Version? (0 = v2.1 or less / 1 = v3.0): ";
inline constexpr std::string_view COMPRESSION_PROMPT =
    "POKE Compression? (0 = '&Hxx' / 1 = '&xx'): ";
inline constexpr std::string_view SUCCESS_MESSAGE = "File created successfully!";

inline constexpr int ERROR_SOURCE_MISSING = 1;
inline constexpr int ERROR_ASSEMBLY_FAILED = 2;
inline constexpr int ERROR_INVALID_VERSION = 3;
inline constexpr int ERROR_INVALID_COMPRESSION = 6;
inline constexpr int ERROR_SOURCE_WOULD_BE_OVERWRITTEN = 8;
inline constexpr int ERROR_CONTINUED_PAST_FAILURE = 9;

enum class RunEnd {
    AfterPause,  // every normal path: report, closing step, a key ended the pause
    EndedEarly,  // the end was requested, the dialog was answered No, or memory ran out
};

// Runs once and closes the window before it returns; the process then exits with status 0.
RunEnd runConversion(Platform& platform, ScreenAllocator allocator = allocateScreen);

}  // namespace quillbrook
