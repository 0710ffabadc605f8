// The generated CP437 font of the Windows window: blank where the glyph is a blank, the block
// and line pictures that must join their neighbours, every glyph its own, and the raw copy that
// the window tests read the screen with holding the same bytes.
#include "platform/win32/cp437_font.h"

#include <gtest/gtest.h>

#include <bitset>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace quillbrook {
namespace {

std::vector<unsigned char> glyph(int code) {
    return std::vector<unsigned char>(CP437_FONT[code], CP437_FONT[code] + 16);
}

int pixels(int code) {
    int count = 0;
    for (unsigned char row : CP437_FONT[code])
        count += static_cast<int>(std::bitset<8>(row).count());
    return count;
}

TEST(Cp437Font, BlankExactlyForTheBlanks) {
    // 0 shows as a blank, 32 is the space, 255 the no-break space.
    for (int code = 0; code < 256; ++code) {
        const bool blank = code == 0 || code == 32 || code == 255;
        EXPECT_EQ(pixels(code) == 0, blank) << "code " << code;
    }
}

TEST(Cp437Font, EveryGlyphItsOwn) {
    std::set<std::vector<unsigned char>> seen;
    for (int code = 1; code < 255; ++code) {
        if (code == 32) continue;
        EXPECT_TRUE(seen.insert(glyph(code)).second) << "code " << code << " repeats a glyph";
    }
}

TEST(Cp437Font, BlocksFillTheirPartOfTheCell) {
    struct Row {
        int code;
        unsigned char top;     // rows 0 to 7
        unsigned char bottom;  // rows 8 to 15
    };
    for (const Row& row : std::vector<Row>{{0xDB, 0xFF, 0xFF},
                                           {0xDC, 0x00, 0xFF},
                                           {0xDF, 0xFF, 0x00},
                                           {0xDD, 0xF0, 0xF0},
                                           {0xDE, 0x0F, 0x0F}}) {
        for (int line = 0; line < 16; ++line) {
            EXPECT_EQ(CP437_FONT[row.code][line], line < 8 ? row.top : row.bottom)
                << "code " << row.code << " row " << line;
        }
    }
    EXPECT_LT(pixels(0xB0), pixels(0xB1));
    EXPECT_LT(pixels(0xB1), pixels(0xB2));
}

// Frame lines run to the cell's edges, so that neighbouring cells join into one frame.
TEST(Cp437Font, FrameLinesReachTheEdges) {
    const auto reachesLeftAndRight = [](int code) {
        for (unsigned char row : CP437_FONT[code]) {
            if ((row & 0x81) == 0x81) return true;
        }
        return false;
    };
    const auto reachesTopAndBottom = [](int code) {
        return CP437_FONT[code][0] != 0 && CP437_FONT[code][15] != 0;
    };
    for (int code : {0xC4, 0xCD, 0xC5, 0xCE, 0xC2, 0xC1, 0xCB, 0xCA}) {
        EXPECT_TRUE(reachesLeftAndRight(code)) << "code " << code;
    }
    for (int code : {0xB3, 0xBA, 0xC5, 0xCE, 0xB4, 0xC3, 0xB9, 0xCC}) {
        EXPECT_TRUE(reachesTopAndBottom(code)) << "code " << code;
    }
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(CP437_FONT[0xB3][line], CP437_FONT[0xB3][0]) << "row " << line;
    }
    EXPECT_EQ(pixels(0xC4), 8);
}

TEST(Cp437Font, RawCopyHoldsTheSameGlyphs) {
    std::ifstream in(QB_CP437_FONT_RAW, std::ios::binary);
    ASSERT_TRUE(in) << QB_CP437_FONT_RAW;
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(raw.size(), 4096u);
    for (int code = 0; code < 256; ++code) {
        for (int line = 0; line < 16; ++line) {
            ASSERT_EQ(static_cast<unsigned char>(raw[code * 16 + line]), CP437_FONT[code][line])
                << "code " << code << " row " << line;
        }
    }
}

}  // namespace
}  // namespace quillbrook
