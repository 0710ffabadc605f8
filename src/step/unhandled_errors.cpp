/*
 * Words the dialog for an untested failure, with a general description for a number that
 * UNHANDLED_ERROR_TEXTS lacks.
 */
#include "step/unhandled_errors.h"

namespace quillbrook {

std::string_view unhandledErrorDescription(int number) {
    for (const auto& entry : UNHANDLED_ERROR_TEXTS) {
        if (entry.number == number) return entry.description;
    }
    return "Unknown error";
}

std::string unhandledErrorCaption(int number) {
    return "Unhandled Error #" + std::to_string(number);
}

std::string unhandledErrorText(int number, int stepNumber) {
    std::string text =
        "Line: " + std::to_string(static_cast<unsigned>(stepNumber)) + " (in main module)\n";
    // Number 53 at step 140 gives "Line: 140 (in main module)", "File not found" and "Continue?".
    text += unhandledErrorDescription(number);
    text += "\nContinue?";
    return text;
}

}  // namespace quillbrook
