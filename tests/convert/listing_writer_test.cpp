#include "convert/listing_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/hex_text.h"
#include "fake_platform.h"
#include "image_builder.h"

namespace quillbrook {
namespace {

using testing::FakePlatform;
using testing::makeImage;

struct GoOn : StepControl {
    bool carryOn(int, int) override { return true; }
};

// Reads the image and writes the listing as one run does, and gives the listing's lines.
struct Writing {
    FakePlatform platform;
    FileTable files{platform};
    RunState state;
    ReadValues values;
    GoOn control;
    StepOutcome outcome = StepOutcome::Continue;

    Writing(std::uint16_t start, const std::vector<std::uint8_t>& code, std::uint8_t compression,
            std::uint8_t version = 1) {
        platform.files["g.nes"] = {
            makeImage(start, static_cast<std::uint16_t>(start + code.size()), code)};
        state.imagePath = "g.nes";
        state.listingPath = "g.bas";
        state.basicVersion = version;
        state.pokeCompression = compression;
        outcome = readImage(state, files, values, control);
        if (outcome == StepOutcome::Continue) outcome = writeListing(state, files, values, control);
    }
    const std::string& listing() { return platform.files["g.bas"].bytes; }
    std::vector<std::string> lines() {
        std::vector<std::string> result;
        const std::string& text = listing();
        std::size_t begin = 0;
        for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos;
             begin = end + 2)
            result.push_back(text.substr(begin, end - begin));
        EXPECT_EQ(begin, text.size()) << "every line ends with CR LF";
        return result;
    }
};

std::size_t valueCount(const std::string& line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
}

TEST(ListingWriterTest, WorkedExampleInBothForms) {
    const std::vector<std::uint8_t> code = {0xA9, 0x01, 0x8D, 0x00, 0x20, 0x60};
    Writing hex(0x6000, code, 0);
    EXPECT_EQ(hex.listing(), "1 POKE &H6000,&HA9,&H1,&H8D,&H0,&H20,&H60\r\n2 CALL &H6000\r\n");
    EXPECT_EQ(hex.listing().size(), 58u);
    Writing shortForm(0x6000, code, 1);
    EXPECT_EQ(shortForm.listing(), "1 POKE &6000,&A9,&1,&8D,&0,&20,&60\r\n2 CALL &6000\r\n");
    EXPECT_EQ(shortForm.listing().size(), 50u);
    EXPECT_EQ(hex.outcome, StepOutcome::Continue);
}

struct ChunkRow {
    std::size_t codeBytes;
    std::vector<std::size_t> valuesPerPokeLine;
};

TEST(ListingWriterTest, ChunksOf48ValuesWithNumbersWithoutGaps) {
    const ChunkRow rows[] = {
        {0, {0}},          {1, {1}},
        {47, {47}},        {48, {48}},
        {49, {48, 1}},     {96, {48, 48}},
        {97, {48, 48, 1}}, {480, {48, 48, 48, 48, 48, 48, 48, 48, 48, 48}},
    };
    for (const ChunkRow& row : rows) {
        SCOPED_TRACE(row.codeBytes);
        std::vector<std::uint8_t> code(row.codeBytes, 0x10);
        Writing writing(0x6000, code, 0, 1);
        std::vector<std::string> lines = writing.lines();
        ASSERT_EQ(lines.size(), row.valuesPerPokeLine.size() + 1);
        for (std::size_t i = 0; i < row.valuesPerPokeLine.size(); ++i) {
            const std::string head = std::to_string(i + 1) + " POKE &H" + hexText(0x6000 + 48 * i);
            EXPECT_EQ(lines[i].substr(0, head.size()), head);
            EXPECT_EQ(valueCount(lines[i]), row.valuesPerPokeLine[i]);
        }
        EXPECT_EQ(lines.back(), std::to_string(lines.size()) + " CALL &H6000");
    }
}

TEST(ListingWriterTest, EmptyCodeGivesAPokeLineWithoutValues) {
    Writing writing(0x6000, {}, 0, 0);
    EXPECT_EQ(writing.listing(), "1 POKE &H6000\r\n2 CALL &H6000\r\n");
    EXPECT_EQ(writing.listing().size(), 30u);
}

TEST(ListingWriterTest, TenthLineAndTheCallLineOf480Bytes) {
    Writing writing(0x6000, std::vector<std::uint8_t>(480, 0xFF), 0, 1);
    std::vector<std::string> lines = writing.lines();
    EXPECT_EQ(lines[9].substr(0, 14), "10 POKE &H61B0");
    EXPECT_EQ(lines[10], "11 CALL &H6000");
}

TEST(ListingWriterTest, ValuesBelow16HaveOneDigit) {
    Writing writing(0x6000, {0x00, 0x0F, 0x10, 0xFF}, 0, 1);
    EXPECT_EQ(writing.lines()[0], "1 POKE &H6000,&H0,&HF,&H10,&HFF");
}

TEST(ListingWriterTest, LongestLineOfEachForm) {
    // Line 10 onwards has two digits; 48 two-digit values after a four-digit address.
    Writing hex(0x6000, std::vector<std::uint8_t>(480, 0xAB), 0, 1);
    EXPECT_EQ(hex.lines()[9].size(), 254u);
    Writing shortForm(0x6000, std::vector<std::uint8_t>(480, 0xAB), 1, 1);
    EXPECT_EQ(shortForm.lines()[9].size(), 205u);
}

TEST(ListingWriterTest, SizeCheckAtTheEdgeOfV21) {
    // 369 two-digit values give 1980 bytes, 370 give 1985; the limit is 1982.
    Writing fits(0x6000, std::vector<std::uint8_t>(369, 0xAB), 0, 0);
    EXPECT_EQ(fits.listing().size(), 1980u);
    EXPECT_EQ(fits.outcome, StepOutcome::Continue);
    Writing tooLong(0x6000, std::vector<std::uint8_t>(370, 0xAB), 0, 0);
    EXPECT_EQ(tooLong.listing().size(), 1985u);
    EXPECT_EQ(tooLong.outcome, StepOutcome::Refuse);
    EXPECT_EQ(tooLong.state.errorCode, 4);
}

TEST(ListingWriterTest, ListingOfExactlyRamCapacityIsAccepted) {
    // Grow the code one byte at a time until the listing passes 1982 bytes; the last size
    // accepted must be the largest at or below it, and one byte more refused.
    for (std::size_t count = 300; count < 500; ++count) {
        std::vector<std::uint8_t> code(count, 0x05);  // one-digit values: 4 bytes each
        code[0] = 0x50;
        Writing writing(0x6000, code, 0, 0);
        const std::size_t size = writing.listing().size();
        EXPECT_EQ(writing.outcome == StepOutcome::Continue, size <= 1982) << size;
        if (size >= 1982) break;
    }
}

TEST(ListingWriterTest, LineNumbersPastNineHaveTwoDigits) {
    EXPECT_EQ(lineNumberText(0, 1), "1");
    EXPECT_EQ(lineNumberText(0, 9), "9");
    EXPECT_EQ(lineNumberText(1, 0), "10");
    EXPECT_EQ(lineNumberText(8, 7), "87");
}

}  // namespace
}  // namespace quillbrook
