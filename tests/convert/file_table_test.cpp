#include "convert/file_table.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "step/unhandled_errors.h"

namespace quillbrook {
namespace {

using testing::FakePlatform;

TEST(FileTableTest, NumbersAreTheLowestFreeAtTheMomentOfOpening) {
    FakePlatform platform;
    FileTable files(platform);
    EXPECT_EQ(files.lowestFreeNumber(), 1);
    ASSERT_EQ(files.openImage(1, "a.nes"), NO_FAILURE);
    EXPECT_EQ(files.lowestFreeNumber(), 2);
    ASSERT_EQ(files.openListing(2, "a.bas"), NO_FAILURE);
    EXPECT_EQ(files.lowestFreeNumber(), 3);
    files.close(1);
    EXPECT_EQ(files.lowestFreeNumber(), 1);
    files.close(1);  // not open: nothing happens
    files.close(0);
    EXPECT_TRUE(files.isOpen(2));
}

TEST(FileTableTest, FailedOpenLeavesTheNumberFree) {
    FakePlatform platform;
    platform.failures["a.nes"].open = FileCause::Other;
    FileTable files(platform);
    EXPECT_EQ(files.openImage(1, "a.nes"), FILE_NOT_FOUND);
    EXPECT_EQ(files.lowestFreeNumber(), 1);
}

TEST(FileTableTest, OpenFailuresByCause) {
    const std::pair<FileCause, int> rows[] = {
        {FileCause::PathNotFound, PATH_NOT_FOUND},
        {FileCause::AccessDenied, PERMISSION_DENIED},
        {FileCause::DeviceUnavailable, DEVICE_UNAVAILABLE},
        {FileCause::Other, FILE_NOT_FOUND},
    };
    for (auto [cause, number] : rows) {
        SCOPED_TRACE(number);
        FakePlatform platform;
        platform.failures["x"].open = cause;
        FileTable files(platform);
        EXPECT_EQ(files.openImage(1, "x"), number);
        EXPECT_EQ(files.openListing(1, "x"), number);
    }
}

TEST(FileTableTest, ImageIsCreatedEmptyWhenMissingAndReadsAsZeros) {
    FakePlatform platform;
    FileTable files(platform);
    ASSERT_EQ(files.openImage(1, "new.nes"), NO_FAILURE);
    EXPECT_EQ(platform.files.count("new.nes"), 1u);
    std::uint8_t byte = 9;
    std::uint16_t word = 9;
    EXPECT_EQ(files.readByteAt(1, 40971, byte), NO_FAILURE);
    EXPECT_EQ(files.readWordAt(1, 40972, word), NO_FAILURE);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(files.readByte(1, byte), NO_FAILURE);
    EXPECT_EQ(byte, 0);
}

TEST(FileTableTest, ByteReadsFailOnlyWhereTheFileCannotBeRead) {
    // The bytes before a place that cannot be read come in one read-ahead with the failure;
    // each of them still reads, and the byte at that place fails.
    FakePlatform platform;
    std::string bytes(100, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    platform.files["bad.nes"] = {bytes};
    platform.failures["bad.nes"].read = FileCause::Other;
    platform.failures["bad.nes"].readFailsFrom = 50;
    FileTable files(platform);
    ASSERT_EQ(files.openImage(1, "bad.nes"), NO_FAILURE);
    std::uint8_t byte = 0;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(files.readByte(1, byte), NO_FAILURE) << i;
        EXPECT_EQ(byte, i);
    }
    byte = 7;
    EXPECT_EQ(files.readByte(1, byte), PATH_FILE_ACCESS_ERROR);
    EXPECT_EQ(byte, 7);                                          // a failed read leaves the value
    EXPECT_EQ(files.readByte(1, byte), PATH_FILE_ACCESS_ERROR);  // the same place again
}

TEST(FileTableTest, ReadOnlyImageFallsBackToReading) {
    FakePlatform platform;
    platform.files["ro.nes"] = {"\x11\x22\x33", false, true};
    FileTable files(platform);
    ASSERT_EQ(files.openImage(1, "ro.nes"), NO_FAILURE);
    std::uint16_t word = 0;
    EXPECT_EQ(files.readWordAt(1, 2, word), NO_FAILURE);
    EXPECT_EQ(word, 0x3322);
    std::uint8_t byte = 0;
    EXPECT_EQ(files.readByte(1, byte), NO_FAILURE);  // behind the word: beyond the end
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(platform.files["ro.nes"].bytes, "\x11\x22\x33");
}

TEST(FileTableTest, WordReadAcrossTheEndTakesZeroForTheMissingByte) {
    FakePlatform platform;
    platform.files["short.nes"] = {"\x11\x22"};
    FileTable files(platform);
    files.openImage(1, "short.nes");
    std::uint16_t word = 0;
    EXPECT_EQ(files.readWordAt(1, 2, word), NO_FAILURE);
    EXPECT_EQ(word, 0x0022);
}

TEST(FileTableTest, PositionsAreOneBasedAndBelowOneFail) {
    FakePlatform platform;
    platform.files["p.nes"] = {"abc"};
    FileTable files(platform);
    files.openImage(1, "p.nes");
    std::uint8_t byte = 0;
    EXPECT_EQ(files.setPosition(1, 2), NO_FAILURE);
    EXPECT_EQ(files.readByte(1, byte), NO_FAILURE);
    EXPECT_EQ(byte, 'b');
    EXPECT_EQ(files.readByte(1, byte), NO_FAILURE);
    EXPECT_EQ(byte, 'c');
    EXPECT_EQ(files.setPosition(1, 0), BAD_RECORD_NUMBER);
    EXPECT_EQ(files.setPosition(1, -24559), BAD_RECORD_NUMBER);
    EXPECT_EQ(files.readByteAt(1, 0, byte), BAD_RECORD_NUMBER);
    EXPECT_EQ(files.setPosition(1, 1000), NO_FAILURE);  // beyond the end is allowed
    byte = 7;
    EXPECT_EQ(files.readByte(1, byte), NO_FAILURE);
    EXPECT_EQ(byte, 0);
}

TEST(FileTableTest, RequestsByWayOfOpeningAndUnopenedNumbers) {
    FakePlatform platform;
    platform.files["w.nes"] = {"data"};
    platform.failures["w.nes"].writeOnly = true;
    FileTable files(platform);
    ASSERT_EQ(files.openImage(3, "w.nes"), NO_FAILURE);  // falls back to writing only
    std::uint8_t imageByte = 1;
    EXPECT_EQ(files.readByteAt(3, 1, imageByte), PATH_FILE_ACCESS_ERROR);
    EXPECT_EQ(files.readByte(3, imageByte), PATH_FILE_ACCESS_ERROR);
    EXPECT_EQ(platform.files["w.nes"].bytes, "data");  // not cut
    ASSERT_EQ(files.openListing(1, "l.bas"), NO_FAILURE);
    std::uint8_t byte = 5;
    std::uint16_t word = 5;
    std::uint64_t length = 0;
    EXPECT_EQ(files.readByte(1, byte), BAD_FILE_MODE);
    EXPECT_EQ(files.readByteAt(1, 1, byte), BAD_FILE_MODE);
    EXPECT_EQ(files.readWordAt(1, 1, word), BAD_FILE_MODE);
    EXPECT_EQ(byte, 5);
    EXPECT_EQ(files.readByte(2, byte), BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(files.setPosition(2, 1), BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(files.writeLine(2, "x"), BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(files.length(2, length), BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(files.writeLine(1, "10 POKE"), NO_FAILURE);
    EXPECT_EQ(files.length(1, length), NO_FAILURE);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(platform.files["l.bas"].bytes, "10 POKE\r\n");
}

TEST(FileTableTest, ListingIsCutOnlyWhenItsFirstLineIsWritten) {
    FakePlatform platform;
    platform.files["old.bas"] = {"1 POKE &H6000\r\n2 CALL &H6000\r\n"};
    FileTable files(platform);
    ASSERT_EQ(files.openListing(1, "old.bas"), NO_FAILURE);
    EXPECT_EQ(platform.files["old.bas"].bytes, "1 POKE &H6000\r\n2 CALL &H6000\r\n");
    EXPECT_EQ(files.writeLine(1, "1 POKE &6000"), NO_FAILURE);
    EXPECT_EQ(files.writeLine(1, "2 CALL &6000"), NO_FAILURE);
    EXPECT_EQ(platform.files["old.bas"].bytes, "1 POKE &6000\r\n2 CALL &6000\r\n");
}

TEST(FileTableTest, FailedCutIsTheFailureOfTheLineAndIsTriedAgain) {
    const std::pair<FileCause, int> rows[] = {
        {FileCause::AccessDenied, PERMISSION_DENIED},
        {FileCause::Other, PATH_FILE_ACCESS_ERROR},
    };
    for (auto [cause, number] : rows) {
        SCOPED_TRACE(number);
        FakePlatform platform;
        platform.files["old.bas"] = {"old"};
        platform.failures["old.bas"].truncate = cause;
        FileTable files(platform);
        ASSERT_EQ(files.openListing(1, "old.bas"), NO_FAILURE);
        // Nothing goes behind the old text while it cannot be cut.
        EXPECT_EQ(files.writeLine(1, "1 POKE &6000"), number);
        EXPECT_EQ(files.writeLine(1, "2 CALL &6000"), number);
        EXPECT_EQ(platform.files["old.bas"].bytes, "old");
        platform.failures["old.bas"].truncate.reset();
        EXPECT_EQ(files.writeLine(1, "2 CALL &6000"), NO_FAILURE);
        EXPECT_EQ(platform.files["old.bas"].bytes, "2 CALL &6000\r\n");
    }
}

TEST(FileTableTest, ListingHeldElsewhereIsPermissionDenied) {
    FakePlatform platform;
    platform.files["a.bas"] = {"theirs"};
    FileTable files(platform);
    ASSERT_EQ(files.openListing(1, "a.bas"), NO_FAILURE);
    FileTable other(platform);  // a second run on the same listing
    EXPECT_EQ(other.openListing(1, "a.bas"), PERMISSION_DENIED);
    platform.lockedElsewhere = {"b.bas"};
    EXPECT_EQ(files.openListing(2, "b.bas"), PERMISSION_DENIED);
    EXPECT_EQ(platform.files["a.bas"].bytes, "theirs");
}

TEST(FileTableTest, TransferFailuresByCause) {
    const std::pair<FileCause, int> rows[] = {
        {FileCause::AccessDenied, PERMISSION_DENIED},
        {FileCause::Other, PATH_FILE_ACCESS_ERROR},
        {FileCause::PathNotFound, PATH_FILE_ACCESS_ERROR},
    };
    for (auto [cause, number] : rows) {
        SCOPED_TRACE(number);
        FakePlatform platform;
        platform.failures["f"].read = cause;
        platform.failures["f"].write = cause;
        FileTable files(platform);
        files.openImage(1, "f");
        std::uint8_t byte = 3;
        EXPECT_EQ(files.readByte(1, byte), number);
        EXPECT_EQ(byte, 3);
        EXPECT_EQ(files.writeLine(1, "x"), number);
    }
}

TEST(FileTableTest, UnmeasurableFileIsBadFileMode) {
    FakePlatform platform;
    platform.failures["f"].size = FileCause::Other;
    FileTable files(platform);
    files.openListing(1, "f");
    std::uint64_t length = 42;
    EXPECT_EQ(files.length(1, length), BAD_FILE_MODE);
    EXPECT_EQ(length, 42u);
}

TEST(FileTableTest, ClosingEverythingReleasesEveryHandle) {
    FakePlatform platform;
    {
        FileTable files(platform);
        files.openImage(1, "a");
        files.openListing(2, "b");
        EXPECT_EQ(platform.openHandles(), 2);
    }
    EXPECT_EQ(platform.openHandles(), 0);
}

TEST(FileTableTest, SequentialBytesAreReadAheadInOneRequest) {
    struct Row {
        std::size_t fileLength;
        std::int64_t firstPosition;
        std::size_t bytesRead;
        int requests;  // of the file system
    };
    const Row rows[] = {
        {40976, 17, 6, 1},    {40976, 17, 4086, 1}, {40976, 17, 4096, 1},
        {40976, 17, 4097, 2}, {40976, 40970, 7, 1}, {40976, 40977, 5000, 2},
        {10, 1, 20, 1},       {0, 1, 3, 1},         {40976, 36000, 9000, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.fileLength << " " << row.firstPosition << " " << row.bytesRead);
        FakePlatform platform;
        std::string bytes(row.fileLength, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
        platform.files["f"] = {bytes};
        FileTable files(platform);
        ASSERT_EQ(files.openImage(1, "f"), NO_FAILURE);
        ASSERT_EQ(files.setPosition(1, row.firstPosition), NO_FAILURE);
        for (std::size_t i = 0; i < row.bytesRead; ++i) {
            const std::uint64_t offset = static_cast<std::uint64_t>(row.firstPosition - 1) + i;
            std::uint8_t byte = 0xEE;
            ASSERT_EQ(files.readByte(1, byte), NO_FAILURE);
            const std::uint8_t expected =
                offset < bytes.size() ? static_cast<std::uint8_t>(bytes[offset]) : 0;
            ASSERT_EQ(byte, expected) << "offset " << offset;
        }
        EXPECT_EQ(platform.reads, row.requests);
    }
}

TEST(FileTableTest, ReadAheadFollowsThePositionAndTheOtherReads) {
    FakePlatform platform;
    platform.files["f"] = {std::string("abcdefgh")};
    FileTable files(platform);
    ASSERT_EQ(files.openImage(1, "f"), NO_FAILURE);
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    ASSERT_EQ(files.readByte(1, byte), NO_FAILURE);
    EXPECT_EQ(byte, 'a');
    ASSERT_EQ(files.setPosition(1, 5), NO_FAILURE);
    ASSERT_EQ(files.readByte(1, byte), NO_FAILURE);
    EXPECT_EQ(byte, 'e');
    ASSERT_EQ(files.readWordAt(1, 2, word), NO_FAILURE);  // the current position moves to 4
    ASSERT_EQ(files.readByte(1, byte), NO_FAILURE);
    EXPECT_EQ(byte, 'd');
    EXPECT_EQ(platform.reads, 2);  // one read ahead, one word
}

TEST(FileTableTest, FailedReadAheadFailsEachByteUntilAReadSucceeds) {
    for (auto [cause, number] : {std::pair{FileCause::AccessDenied, PERMISSION_DENIED},
                                 std::pair{FileCause::Other, PATH_FILE_ACCESS_ERROR}}) {
        FakePlatform platform;
        platform.files["f"] = {std::string("xyz")};
        platform.failures["f"].read = cause;
        FileTable files(platform);
        ASSERT_EQ(files.openImage(1, "f"), NO_FAILURE);
        std::uint8_t byte = 0x55;
        EXPECT_EQ(files.readByte(1, byte), number);
        EXPECT_EQ(files.readByte(1, byte), number);
        EXPECT_EQ(byte, 0x55);
        platform.failures.erase("f");
        ASSERT_EQ(files.readByte(1, byte), NO_FAILURE);
        EXPECT_EQ(byte, 'x');  // the failed reads did not move the position
        EXPECT_EQ(platform.reads, 3);
    }
}

}  // namespace
}  // namespace quillbrook
