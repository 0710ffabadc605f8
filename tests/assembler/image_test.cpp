// The Family Basic image: a 16-byte header, then the bytes of $6000-$FFFF, with the end of the
// code in the NMI vector and the entry point in the RESET vector. The layout source of the
// converter's documentation and the shipped examples must all come out that way.
#include <gtest/gtest.h>

#include <filesystem>

#include "asm_test_support.h"

namespace {

using asm6_test::errorText;
using asm6_test::toHex;

constexpr std::size_t IMAGE_SIZE = 16 + 0xA000;
constexpr std::size_t HEADER = 16;

std::size_t offsetOf(unsigned address) { return HEADER + address - 0x6000; }
unsigned wordAt(const std::vector<std::uint8_t>& image, unsigned address) {
    return image[offsetOf(address)] | image[offsetOf(address) + 1] << 8;
}

const char* LAYOUT_SOURCE = R"(; 16-byte header, ignored by the converter
    .db "NES", $1A, 1, 0, 0, 0
    .dsb 8
    .org $6000
start:
    lda #$01
    sta $2000
    rts
end:
    .org $FFFA          ; pads up to the vectors
    .dw end, start, 0   ; NMI = end of code, RESET = entry point, IRQ unused
)";

TEST(AssemblerImage, LayoutSourceGives40976Bytes) {
    asm6::AssemblyResult r = asm6_test::assembleSource(LAYOUT_SOURCE);
    ASSERT_TRUE(r.ok) << errorText(r);
    ASSERT_EQ(r.output.size(), IMAGE_SIZE);
    std::vector<std::uint8_t> expected(IMAGE_SIZE, 0);
    const std::uint8_t header[] = {'N', 'E', 'S', 0x1A, 1, 0, 0, 0};
    std::copy(std::begin(header), std::end(header), expected.begin());
    const std::uint8_t code[] = {0xA9, 0x01, 0x8D, 0x00, 0x20, 0x60};
    std::copy(std::begin(code), std::end(code), expected.begin() + offsetOf(0x6000));
    const std::uint8_t vectors[] = {0x06, 0x60, 0x00, 0x60, 0x00, 0x00};
    std::copy(std::begin(vectors), std::end(vectors), expected.begin() + offsetOf(0xFFFA));
    EXPECT_EQ(r.output, expected);
}

struct Example {
    const char* file;
    std::size_t maxCodeBytes;
};

TEST(AssemblerImage, ExamplesFitTheLayout) {
    for (Example e : {Example{"hello.asm", 6}, Example{"starfield.asm", 700}}) {
        std::filesystem::path path = std::filesystem::path(EXAMPLES_DIR) / e.file;
        asm6::AssemblyResult r = asm6::assembleFile(path.string(), e.file, {});
        ASSERT_TRUE(r.ok) << e.file << "\n" << errorText(r);
        ASSERT_EQ(r.output.size(), IMAGE_SIZE) << e.file;
        unsigned nmi = wordAt(r.output, 0xFFFA), reset = wordAt(r.output, 0xFFFC);
        EXPECT_EQ(reset, 0x6000u) << e.file;
        EXPECT_GT(nmi, reset) << e.file;
        EXPECT_LE(nmi - reset, e.maxCodeBytes) << e.file;
        // Nothing but padding between the end of the code and the vectors.
        for (unsigned a = nmi; a < 0xFFFA; ++a) {
            ASSERT_EQ(r.output[offsetOf(a)], 0) << e.file << " at $" << std::hex << a;
        }
    }
}

TEST(AssemblerImage, HelloExampleIsTheSixByteProgram) {
    std::filesystem::path path = std::filesystem::path(EXAMPLES_DIR) / "hello.asm";
    asm6::AssemblyResult r = asm6::assembleFile(path.string(), "hello.asm", {});
    ASSERT_TRUE(r.ok) << errorText(r);
    ASSERT_EQ(r.output.size(), IMAGE_SIZE);
    std::vector<std::uint8_t> code(r.output.begin() + offsetOf(0x6000),
                                   r.output.begin() + offsetOf(0x6008));
    EXPECT_EQ(toHex(code), "A9 01 8D 00 20 60 00 00");
    EXPECT_EQ(wordAt(r.output, 0xFFFA), 0x6006u);
    EXPECT_EQ(wordAt(r.output, 0xFFFC), 0x6000u);
}

}  // namespace
