#include "step/ram_window.h"

#include <gtest/gtest.h>

namespace quillbrook {
namespace {

// The values of the Family Basic window and of the image, as numbers: a change to any constant
// is a change to the design and shows up here.
TEST(RamWindowTest, TheWindowStartsAt6000AndHoldsTheFreeBytesOfEachVersion) {
    EXPECT_EQ(RAM_BASE, 0x6000);
    EXPECT_EQ(CHUNK_BYTES, 48);
    EXPECT_EQ(RAM_CAPACITY_V21, 1982);
    EXPECT_EQ(RAM_CAPACITY_V30, 4086);
    EXPECT_EQ(ramCapacityFor(0), 1982);
    EXPECT_EQ(ramCapacityFor(1), 4086);
    EXPECT_EQ(ramCapacityFor(255), 4086);
}

TEST(RamWindowTest, TheImageIsAHeaderOf16BytesThen6000ToFFFF) {
    EXPECT_EQ(IMAGE_HEADER_BYTES, 16);
    EXPECT_EQ(FULL_IMAGE_LENGTH, 40976u);
    // 1-based positions: 0x6000 is the 17th byte, the vectors lie at 0xFFFA and 0xFFFC.
    EXPECT_EQ(0x6000 - IMAGE_ADDRESS_OFFSET, 17);
    EXPECT_EQ(IMAGE_ADDRESS_OFFSET, 24559);
    EXPECT_EQ(NMI_VECTOR_POSITION, 40971);
    EXPECT_EQ(RESET_VECTOR_POSITION, 40973);
}

}  // namespace
}  // namespace quillbrook
