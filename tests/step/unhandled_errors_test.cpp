/*
 * Checks the texts shown for an unhandled error: the caption carries its number, the message the
 * line where it happened and its description.
 */
#include "step/unhandled_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace quillbrook {
namespace {

TEST(UnhandledErrorTest, CaptionAndThreeLines) {
    EXPECT_EQ(unhandledErrorCaption(63), "Unhandled Error #63");
    EXPECT_EQ(unhandledErrorText(63, 149),
              "Line: 149 (in main module)\nBad record number\nContinue?");
    // Number 63 appears here too, so its description is checked alone and inside the message.
    const std::pair<int, std::string> rows[] = {
        {52, "Bad file name or number"}, {53, "File not found"},     {54, "Bad file mode"},
        {63, "Bad record number"},       {68, "Device unavailable"}, {70, "Permission denied"},
        {75, "Path/File access error"},  {76, "Path not found"}};
    for (const auto& [number, text] : rows) EXPECT_EQ(unhandledErrorDescription(number), text);
}

}  // namespace
}  // namespace quillbrook
