#include "convert/image_reader.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "image_builder.h"

namespace quillbrook {
namespace {

using testing::FakePlatform;
using testing::makeImage;

// Records every request's failure and always goes on.
struct RecordingControl : StepControl {
    std::vector<std::pair<int, int>> failures;
    bool carryOn(int failureNumber, int stepNumber) override {
        if (failureNumber != NO_FAILURE) failures.push_back({failureNumber, stepNumber});
        return true;
    }
};

struct Reading {
    FakePlatform platform;
    FileTable files{platform};
    RunState state;
    ReadValues values;
    RecordingControl control;
    StepOutcome outcome = StepOutcome::Continue;

    // Sets up only; run() reads, after a test has added its failures or files.
    Reading(const std::string& image, std::uint8_t basicVersion, bool runNow = true) {
        platform.files["g.nes"] = {image};
        state.imagePath = "g.nes";
        state.listingPath = "g.bas";
        state.basicVersion = basicVersion;
        if (runNow) run();
    }
    void run() { outcome = readImage(state, files, values, control); }
    std::uint8_t nextByte() {
        std::uint8_t byte = 0;
        files.readByte(state.imageFile, byte);
        return byte;
    }
};

struct WindowRow {
    std::uint8_t version;
    std::uint16_t start;
    std::uint16_t end;
    int errorCode;  // 0: accepted
    std::uint16_t bytesLeft;
};

TEST(ImageReaderTest, RamWindowChecksAtTheEdgesOfBothVersions) {
    const WindowRow rows[] = {
        {0, 0x6000, 0x6006, 0, 6},
        {1, 0x6000, 0x6006, 0, 6},
        {0, 0x6000, 0x67BE, 0, 0x7BE},  // the window end is reached, not passed
        {0, 0x6000, 0x67BF, 7, 0x7BF},
        {1, 0x6000, 0x6FF6, 0, 0xFF6},
        {1, 0x6000, 0x6FF7, 7, 0xFF7},
        {1, 0x6000, 0x67BF, 0, 0x7BF},
        {0, 0x67BE, 0x67BE, 0, 0},
        {0, 0x67BF, 0x67BF, 5, 0},
        {0, 0x67BF, 0x0000, 5, 0x9841},
        {1, 0x6FF6, 0x6FF6, 0, 0},
        {1, 0x6FF7, 0x6FF8, 5, 1},
        {1, 0x8000, 0x8006, 5, 6},
        {1, 0xFFFF, 0x0000, 5, 1},
        {1, 0x6010, 0x6000, 7, 0xFFF0},  // end below start
        {0, 0x6001, 0x6000, 7, 0xFFFF},
        {1, 0x6000, 0x6000, 0, 0},
        // Nothing below the window is code: header bytes or worse.
        {1, 0x5FFF, 0x6006, 5, 7},
        {1, 0x5FF0, 0x6006, 5, 0x16},
        {1, 0x5FEF, 0x6006, 5, 0x17},
        {1, 0x0000, 0x0000, 5, 0},
    };
    for (const WindowRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << "version " << int(row.version) << " start " << std::hex
                                          << row.start << " end " << row.end);
        Reading reading(makeImage(row.start, row.end), row.version);
        EXPECT_EQ(reading.state.startAddress, row.start);
        EXPECT_EQ(reading.state.endAddress, row.end);
        EXPECT_EQ(reading.state.pokeAddress, row.start);
        EXPECT_EQ(reading.state.bytesLeft, row.bytesLeft);
        EXPECT_EQ(reading.state.ramCapacity, row.version ? 4086 : 1982);
        EXPECT_EQ(reading.state.errorCode, row.errorCode);
        EXPECT_EQ(reading.outcome, row.errorCode ? StepOutcome::Refuse : StepOutcome::Continue);
        EXPECT_TRUE(reading.control.failures.empty());
    }
}

TEST(ImageReaderTest, PositionsTheImageAtTheFirstCodeByte) {
    for (std::uint16_t start : {0x6000, 0x6001, 0x6789, 0x6FF5}) {
        std::string image = makeImage(start, start + 1, {0x5A});
        Reading reading(image, 1);
        ASSERT_EQ(reading.outcome, StepOutcome::Continue);
        EXPECT_EQ(reading.nextByte(), 0x5A);
    }
}

TEST(ImageReaderTest, FilesTakeNumbersOneAndTwo) {
    Reading reading(makeImage(0x6000, 0x6006), 0);
    EXPECT_EQ(reading.state.imageFile, 1);
    EXPECT_EQ(reading.state.listingFile, 2);
    EXPECT_TRUE(reading.files.isOpen(1));
    EXPECT_TRUE(reading.files.isOpen(2));
}

TEST(ImageReaderTest, ImageShorterThanTheWindowIsRefusedBeforeItsVectors) {
    struct Row {
        std::size_t length;
        int errorCode;  // 0: accepted
    };
    // Up to the IRQ vector's high byte, every length misses part of $6000-$FFFF.
    const Row rows[] = {{0, 10},     {1, 10},     {16, 10},    {22, 10},   {32784, 10},
                        {40971, 10}, {40974, 10}, {40975, 10}, {40976, 0}, {49168, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        std::string image = makeImage(0x6000, 0x6002, {0xEA, 0x60});
        image.resize(row.length, '\xFF');
        Reading reading(image, 1);
        EXPECT_EQ(reading.state.errorCode, row.errorCode);
        EXPECT_EQ(reading.state.imageLength, row.length);
        EXPECT_TRUE(reading.control.failures.empty());
        if (row.errorCode != 0) {
            EXPECT_EQ(reading.outcome, StepOutcome::Refuse);
            // Refused before the vectors were read.
            EXPECT_EQ(reading.state.endAddress, 0);
            EXPECT_EQ(reading.state.startAddress, 0);
            EXPECT_EQ(reading.state.ramCapacity, 4086);
            EXPECT_TRUE(reading.files.isOpen(reading.state.listingFile));
        } else {
            ASSERT_EQ(reading.outcome, StepOutcome::Continue);
            EXPECT_EQ(reading.nextByte(), 0xEA);
            EXPECT_EQ(reading.nextByte(), 0x60);
        }
    }
}

TEST(ImageReaderTest, ImageThatCannotBeMeasuredFailsTheLengthTest) {
    Reading reading(makeImage(0x6000, 0x6006), 0, false);
    reading.platform.failures["g.nes"].size = FileCause::Other;
    reading.run();
    EXPECT_EQ(reading.control.failures, (std::vector<std::pair<int, int>>{{54, 139}}));
    EXPECT_EQ(reading.outcome, StepOutcome::Refuse);
    EXPECT_EQ(reading.state.errorCode, 10);
    EXPECT_EQ(reading.state.imageLength, 0u);
}

TEST(ImageReaderTest, LongImageIsReadByItsVectorSlotsOnly) {
    std::string image = makeImage(0x6000, 0x6006) + std::string(100000, '\xFF');
    Reading reading(image, 0);
    EXPECT_EQ(reading.state.errorCode, 0);
    EXPECT_EQ(reading.state.bytesLeft, 6);
}

TEST(ImageReaderTest, RefusalKeepsTheOldListing) {
    Reading reading(makeImage(0x9000, 0x9001), 0, false);
    reading.platform.files["g.bas"] = {"stale"};
    reading.run();
    EXPECT_EQ(reading.outcome, StepOutcome::Refuse);
    EXPECT_TRUE(reading.files.isOpen(reading.state.listingFile));
    EXPECT_EQ(reading.platform.files["g.bas"].bytes, "stale");
    EXPECT_EQ(reading.platform.files["g.nes"].bytes, makeImage(0x9000, 0x9001));
}

TEST(ImageReaderTest, FailedVectorReadKeepsTheLastValueRead) {
    Reading reading(makeImage(0x6000, 0x6006), 0, false);
    // The NMI vector is read; both reads of the RESET vector fail.
    reading.platform.failures["g.nes"].read = FileCause::AccessDenied;
    reading.platform.failures["g.nes"].readsBeforeFailure = 2;
    reading.run();
    EXPECT_EQ(reading.control.failures, (std::vector<std::pair<int, int>>{{70, 145}, {70, 146}}));
    EXPECT_EQ(reading.state.endAddress, 0x6006);
    EXPECT_EQ(reading.state.startAddress, 0x6006);  // made of the low byte and word read before
}

}  // namespace
}  // namespace quillbrook
