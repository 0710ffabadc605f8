// The failures of file requests that the run does not test for, by number, and their texts.
// Such a failure never ends the run by itself: the run shows a Yes/No dialog naming it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillbrook {

// 0 means the request succeeded.
enum FailureNumber : int {
    NO_FAILURE = 0,
    BAD_FILE_NAME_OR_NUMBER = 52,
    FILE_NOT_FOUND = 53,
    BAD_FILE_MODE = 54,
    BAD_RECORD_NUMBER = 63,
    DEVICE_UNAVAILABLE = 68,
    PERMISSION_DENIED = 70,
    PATH_FILE_ACCESS_ERROR = 75,
    PATH_NOT_FOUND = 76,
};

struct UnhandledErrorText {
    int number;
    std::string_view description;
};

inline constexpr UnhandledErrorText UNHANDLED_ERROR_TEXTS[] = {
    {BAD_FILE_NAME_OR_NUMBER, "Bad file name or number"},
    {FILE_NOT_FOUND, "File not found"},
    {BAD_FILE_MODE, "Bad file mode"},
    {BAD_RECORD_NUMBER, "Bad record number"},
    {DEVICE_UNAVAILABLE, "Device unavailable"},
    {PERMISSION_DENIED, "Permission denied"},
    {PATH_FILE_ACCESS_ERROR, "Path/File access error"},
    {PATH_NOT_FOUND, "Path not found"},
};

std::string_view unhandledErrorDescription(int number);

// The dialog's caption and its three text lines joined by line feeds.
std::string unhandledErrorCaption(int number);
std::string unhandledErrorText(int number, int stepNumber);

// What a conversion step asks of the run after each of its requests: with failure 0 nothing
// happens; otherwise the user is asked whether to go on. Returns false when the program must
// end now (the user answered No, or the end was requested).
class StepControl {
  public:
    virtual ~StepControl() = default;
    virtual bool carryOn(int failureNumber, int stepNumber) = 0;
};

}  // namespace quillbrook
