#include "convert/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace quillbrook {
namespace {

TEST(HexTextTest, UpperCaseWithoutLeadingZeros) {
    const std::pair<std::uint64_t, std::string> rows[] = {
        {0, "0"},         {10, "A"},          {15, "F"},       {16, "10"},
        {169, "A9"},      {255, "FF"},        {0x0FFF, "FFF"}, {0x6000, "6000"},
        {0xFFFF, "FFFF"}, {0x10000, "10000"}, {1986, "7C2"}};
    for (const auto& [value, text] : rows) EXPECT_EQ(hexText(value), text) << value;
}

}  // namespace
}  // namespace quillbrook
