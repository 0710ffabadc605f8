/*
 * Checks Win32Files and the free functions beside it, mostly against real files. A test that needs
 * files makes its own Win32TempFolder, prepares them with writeWideFile or direct Windows calls,
 * and then acts through the layer with 8-bit paths. Where content or creation matters, the outcome
 * is read back by UTF-16 name, so the layer is not judged by its own answers. Handles are closed
 * before content is read back, since an exclusive handle would refuse the reader, and before the
 * folder's destructor deletes the files.
 */
#include "platform/win32/win32_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_process.h"
#include "platform/win32/win32_temp_folder.h"

namespace quillbrook {
namespace {

std::string modeName(OpenMode mode) {
    switch (mode) {
        case OpenMode::ReadWriteCreate:
            return "ReadWriteCreate";
        case OpenMode::ReadOnly:
            return "ReadOnly";
        case OpenMode::WriteOnlyCreate:
            return "WriteOnlyCreate";
        case OpenMode::WriteOnlyTruncate:
            return "WriteOnlyTruncate";
        case OpenMode::WriteOnlyExclusive:
            return "WriteOnlyExclusive";
    }
    return "?";
}

// The five modes modeName knows. A mode added to OpenMode has to be added here by hand, else the
// loops below pass it over without any failure.
constexpr OpenMode ALL_MODES[] = {OpenMode::ReadWriteCreate, OpenMode::ReadOnly,
                                  OpenMode::WriteOnlyCreate, OpenMode::WriteOnlyTruncate,
                                  OpenMode::WriteOnlyExclusive};
constexpr OpenMode WRITING_MODES[] = {OpenMode::ReadWriteCreate, OpenMode::WriteOnlyCreate,
                                      OpenMode::WriteOnlyTruncate, OpenMode::WriteOnlyExclusive};

TEST(Win32Files, WindowsErrorToCause) {
    // Malformed names count as PathNotFound and a file locked by someone else as AccessDenied. The
    // last eight rows pin codes that must stay Other: a full disk or a too long name must not be
    // reported as a missing path.
    const std::vector<std::pair<unsigned long, FileCause>> rows = {
        {ERROR_SUCCESS, FileCause::Ok},
        {ERROR_FILE_NOT_FOUND, FileCause::PathNotFound},
        {ERROR_PATH_NOT_FOUND, FileCause::PathNotFound},
        {ERROR_INVALID_NAME, FileCause::PathNotFound},
        {ERROR_BAD_PATHNAME, FileCause::PathNotFound},
        {ERROR_DIRECTORY, FileCause::PathNotFound},
        {ERROR_ACCESS_DENIED, FileCause::AccessDenied},
        {ERROR_SHARING_VIOLATION, FileCause::AccessDenied},
        {ERROR_LOCK_VIOLATION, FileCause::AccessDenied},
        {ERROR_WRITE_PROTECT, FileCause::AccessDenied},
        {ERROR_NETWORK_ACCESS_DENIED, FileCause::AccessDenied},
        {ERROR_DRIVE_LOCKED, FileCause::AccessDenied},
        {ERROR_FILE_READ_ONLY, FileCause::AccessDenied},
        {ERROR_INVALID_DRIVE, FileCause::DeviceUnavailable},
        {ERROR_NOT_READY, FileCause::DeviceUnavailable},
        {ERROR_BAD_UNIT, FileCause::DeviceUnavailable},
        {ERROR_DEV_NOT_EXIST, FileCause::DeviceUnavailable},
        {ERROR_BAD_NETPATH, FileCause::DeviceUnavailable},
        {ERROR_BAD_NET_NAME, FileCause::DeviceUnavailable},
        {ERROR_NO_MEDIA_IN_DRIVE, FileCause::DeviceUnavailable},
        {ERROR_PIPE_BUSY, FileCause::DeviceUnavailable},
        {ERROR_INVALID_HANDLE, FileCause::Other},
        {ERROR_HANDLE_DISK_FULL, FileCause::Other},
        {ERROR_DISK_FULL, FileCause::Other},
        {ERROR_FILENAME_EXCED_RANGE, FileCause::Other},
        {ERROR_CRC, FileCause::Other},
        {ERROR_INVALID_PARAMETER, FileCause::Other},
        {ERROR_NOT_ENOUGH_MEMORY, FileCause::Other},
        {ERROR_HANDLE_EOF, FileCause::Other},
    };
    for (const auto& [error, cause] : rows) {
        EXPECT_EQ(fileCauseFromWindowsError(error), cause) << "error " << error;
    }
}

TEST(Win32Files, FailedOpens) {
    Win32TempFolder folder;
    ASSERT_TRUE(writeWideFile(folder.wide(L"file"), "x"));
    ASSERT_TRUE(CreateDirectoryW(folder.wide(L"folder").c_str(), nullptr));
    struct Row {
        std::string path;
        OpenMode mode;
        FileCause cause;
    };
    std::vector<Row> rows;
    // Each of these five paths fails the same way in all five modes, 25 rows in all, because even
    // a creating open makes no missing parent folder.
    for (OpenMode mode : ALL_MODES) {
        rows.push_back({folder / "missing\\game.nes", mode, FileCause::PathNotFound});
        rows.push_back({folder / "missing/game.nes", mode, FileCause::PathNotFound});
        // Here "file" is a plain file, so it cannot serve as a folder; Windows reports that as a
        // path not found.
        rows.push_back({folder / "file\\game.nes", mode, FileCause::PathNotFound});
        rows.push_back({folder / "folder", mode, FileCause::AccessDenied});
        rows.push_back({"", mode, FileCause::PathNotFound});
    }
    // Outside the loop because the other four modes would create this file instead of failing.
    rows.push_back({folder / "missing.nes", OpenMode::ReadOnly, FileCause::PathNotFound});

    Win32Files files;
    for (const Row& row : rows) {
        const OpenResult result = files.openFile(row.path, row.mode);
        EXPECT_EQ(result.cause, row.cause) << row.path << " " << modeName(row.mode);
        // Reached only after a failed expectation: the file is closed so that a stray handle
        // cannot keep the temporary folder from being removed.
        if (result.cause == FileCause::Ok) files.closeFile(result.handle);
    }
    // The refused ReadOnly open must not have left an empty file behind.
    EXPECT_EQ(GetFileAttributesW(folder.wide(L"missing.nes").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32Files, ReadOnlyFileRefusesWriting) {
    Win32TempFolder folder;
    const std::wstring wide = folder.wide(L"locked.bas");
    ASSERT_TRUE(writeWideFile(wide, "kept"));
    // Set after the content is written, because writeWideFile could not open a read-only file for
    // writing.
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    Win32Files files;
    for (OpenMode mode : WRITING_MODES) {
        EXPECT_EQ(files.openFile(folder / "locked.bas", mode).cause, FileCause::AccessDenied)
            << modeName(mode);
    }
    const OpenResult reading = files.openFile(folder / "locked.bas", OpenMode::ReadOnly);
    EXPECT_EQ(reading.cause, FileCause::Ok);
    files.closeFile(reading.handle);
    // WriteOnlyTruncate was among the refused opens, so this also shows that a refusal comes
    // before anything is cut.
    EXPECT_EQ(readWideFile(wide), "kept");
}

TEST(Win32Files, ExclusiveOpenRefusesEveryOtherOpen) {
    Win32TempFolder folder;
    const std::string path = folder / "game.bas";
    Win32Files files;
    // A second object, so that the refusal is seen to hold across objects and not just among the
    // handles of one.
    Win32Files otherFiles;
    const OpenResult held = files.openFile(path, OpenMode::WriteOnlyExclusive);
    ASSERT_EQ(held.cause, FileCause::Ok);
    // Exclusive means shared with nobody, for reading too. Windows answers with a sharing
    // violation, which the mapping tested above turns into AccessDenied.
    for (OpenMode mode : ALL_MODES) {
        EXPECT_EQ(files.openFile(path, mode).cause, FileCause::AccessDenied) << modeName(mode);
        EXPECT_EQ(otherFiles.openFile(path, mode).cause, FileCause::AccessDenied) << modeName(mode);
    }
    files.closeFile(held.handle);
    // The file exists by now, so besides showing that the close freed it, this shows that the
    // exclusive mode accepts an existing file.
    const OpenResult again = otherFiles.openFile(path, OpenMode::WriteOnlyExclusive);
    EXPECT_EQ(again.cause, FileCause::Ok);
    otherFiles.closeFile(again.handle);
}

TEST(Win32Files, OpenModes) {
    Win32TempFolder folder;
    Win32Files files;
    struct Row {
        OpenMode mode;
        bool existing;      // the file holds "old!" before the open
        std::string after;  // what it holds after writing "AB"
        bool canRead;
    };
    // Writing starts at offset 0 in each mode. Over "old!" the two bytes "AB" leave "d!" standing
    // and give "ABd!", except where WriteOnlyTruncate has emptied the file first and only "AB"
    // remains.
    const std::vector<Row> rows = {
        {OpenMode::ReadWriteCreate, false, "AB", true},
        {OpenMode::ReadWriteCreate, true, "ABd!", true},
        {OpenMode::WriteOnlyCreate, false, "AB", false},
        {OpenMode::WriteOnlyCreate, true, "ABd!", false},
        {OpenMode::WriteOnlyTruncate, false, "AB", false},
        {OpenMode::WriteOnlyTruncate, true, "AB", false},
        {OpenMode::WriteOnlyExclusive, false, "AB", false},
        {OpenMode::WriteOnlyExclusive, true, "ABd!", false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(modeName(row.mode) + (row.existing ? " existing" : " new"));
        // One file per row, named by index, so that a row marked new finds no file left by an
        // earlier row.
        const std::wstring wide = folder.wide(L"file" + std::to_wstring(i));
        if (row.existing) {
            ASSERT_TRUE(writeWideFile(wide, "old!"));
        }
        const OpenResult opened = files.openFile(folder / ("file" + std::to_string(i)), row.mode);
        ASSERT_EQ(opened.cause, FileCause::Ok);
        EXPECT_EQ(files.writeAll(opened.handle, "AB", 2), FileCause::Ok);
        std::uint8_t byte = 0;
        EXPECT_EQ(files.readAt(opened.handle, 0, &byte, 1).cause,
                  row.canRead ? FileCause::Ok : FileCause::AccessDenied);
        files.closeFile(opened.handle);
        // Read only after the close: while an exclusive handle is open, readWideFile would give
        // "<missing>".
        EXPECT_EQ(readWideFile(wide), row.after);
    }

    // file1 belongs to row 1 and still holds "ABd!". The open succeeds, and it is the write that
    // has to be refused.
    const OpenResult readOnly = files.openFile(folder / "file1", OpenMode::ReadOnly);
    ASSERT_EQ(readOnly.cause, FileCause::Ok);
    EXPECT_EQ(files.writeAll(readOnly.handle, "x", 1), FileCause::AccessDenied);
    files.closeFile(readOnly.handle);
}

TEST(Win32Files, ReadsAtOffsetsAndBeyondTheEnd) {
    Win32TempFolder folder;
    ASSERT_TRUE(writeWideFile(folder.wide(L"short.nes"), "0123456789"));
    Win32Files files;
    const OpenResult opened = files.openFile(folder / "short.nes", OpenMode::ReadOnly);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    struct Row {
        std::uint64_t offset;
        std::size_t size;
        std::string bytes;
    };
    // Reaching the end is not an error: the cause stays Ok and count tells how much came. From
    // offset 8 of 10 bytes a request for 4 gives "89", and from 10 onwards nothing. The three huge
    // offsets, up to one that is -1 as a signed 64-bit number, must not wrap round to the start or
    // turn into a failure.
    const std::vector<Row> rows = {
        {0, 4, "0123"},
        {6, 4, "6789"},
        {8, 4, "89"},
        {9, 1, "9"},
        {10, 1, ""},
        {11, 4, ""},
        {0, 0, ""},
        {0, 20, "0123456789"},
        {0xFFFFFFFFull, 2, ""},
        {0x7FFFFFFFFFFFFFFFull, 2, ""},
        {0xFFFFFFFFFFFFFFFFull, 2, ""},
    };
    for (const Row& row : rows) {
        // One byte more than is asked for, filled with 0xEE as a guard behind the buffer. It also
        // gives data() a real element to point at when size is 0.
        std::vector<std::uint8_t> buffer(row.size + 1, 0xEE);
        const ReadResult result = files.readAt(opened.handle, row.offset, buffer.data(), row.size);
        EXPECT_EQ(result.cause, FileCause::Ok) << row.offset;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + result.count), row.bytes)
            << row.offset;
        EXPECT_EQ(buffer[row.size], 0xEE) << "wrote past the buffer at " << row.offset;
    }
    files.closeFile(opened.handle);
}

TEST(Win32Files, ReadsDoNotMoveWhereTheWritesGo) {
    Win32TempFolder folder;
    Win32Files files;
    const OpenResult opened = files.openFile(folder / "both.nes", OpenMode::ReadWriteCreate);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    EXPECT_EQ(files.writeAll(opened.handle, "abcd", 4), FileCause::Ok);
    std::uint8_t bytes[2] = {};
    // If readAt moved the write position, this read would leave it at 2 and the next write would
    // give "abef" instead of "abcdef".
    EXPECT_EQ(files.readAt(opened.handle, 0, bytes, 2).count, 2u);
    EXPECT_EQ(files.writeAll(opened.handle, "ef", 2), FileCause::Ok);
    files.closeFile(opened.handle);
    EXPECT_EQ(readWideFile(folder.wide(L"both.nes")), "abcdef");
}

TEST(Win32Files, WritesGoOutAtOnceSizeFollowsAndCuttingStartsOver) {
    Win32TempFolder folder;
    Win32Files files;
    const OpenResult opened = files.openFile(folder / "game.bas", OpenMode::WriteOnlyExclusive);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    // 19 bytes, so the size must read 19 after the first write and 38 after the second, with the
    // handle still open.
    const std::string line = "1 POKE &H6000,169\r\n";
    ASSERT_EQ(files.writeAll(opened.handle, line.data(), line.size()), FileCause::Ok);
    EXPECT_EQ(files.fileSize(opened.handle).size, line.size());
    ASSERT_EQ(files.writeAll(opened.handle, line.data(), line.size()), FileCause::Ok);
    EXPECT_EQ(files.fileSize(opened.handle).size, 2 * line.size());
    // Cutting has to put the write position back to 0 as well. Were it left at 38, the next six
    // bytes would end at 44 behind a gap of zeros, and the size below would not be 6.
    EXPECT_EQ(files.truncateFile(opened.handle), FileCause::Ok);
    EXPECT_EQ(files.fileSize(opened.handle).size, 0u);
    ASSERT_EQ(files.writeAll(opened.handle, "2 CALL", 6), FileCause::Ok);
    EXPECT_EQ(files.fileSize(opened.handle).size, 6u);
    files.closeFile(opened.handle);
    EXPECT_EQ(readWideFile(folder.wide(L"game.bas")), "2 CALL");
}

TEST(Win32Files, UnknownHandlesAreRefusedAndClosingThemDoesNothing) {
    Win32Files files;
    std::uint8_t byte = 0;
    // No file was opened through this object, so even small numbers such as 0 and 1 stand for
    // nothing here. Of closeFile the test asks no more than that it comes back.
    for (FileHandle handle : {-1, 0, 1, 2, 1000}) {
        EXPECT_EQ(files.readAt(handle, 0, &byte, 1).cause, FileCause::Other);
        EXPECT_EQ(files.writeAll(handle, "x", 1), FileCause::Other);
        EXPECT_EQ(files.fileSize(handle).cause, FileCause::Other);
        EXPECT_EQ(files.truncateFile(handle), FileCause::Other);
        files.closeFile(handle);
    }
}

TEST(Win32Files, NamesThroughTheCp437Table) {
    Win32TempFolder folder;
    Win32Files files;
    // Code 0x82 is shown as é: the file opened is the one whose name holds é.
    const OpenResult opened =
        files.openFile(folder / "\x82t\x82 &%.bas", OpenMode::WriteOnlyTruncate);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    files.closeFile(opened.handle);
    // Asked by UTF-16 name, so a file created under a wrongly converted name would not be found.
    EXPECT_NE(GetFileAttributesW(folder.wide(L"\u00E9t\u00E9 &%.bas").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fileExists(folder / "\x82t\x82 &%.bas"));
}

TEST(Win32Files, ExistenceTest) {
    Win32TempFolder folder;
    ASSERT_TRUE(writeWideFile(folder.wide(L"game.asm"), "x"));
    ASSERT_TRUE(CreateDirectoryW(folder.wide(L"sub").c_str(), nullptr));
    ASSERT_TRUE(writeWideFile(folder.wide(L"sub\\inner.asm"), "x"));
    struct Row {
        std::string path;
        bool exists;
    };
    // Only a plain file counts: the folder "sub" gives false although the path exists. Letter case
    // does not matter, either slash separates, and a path that goes on below a file is simply
    // false.
    const std::vector<Row> rows = {
        {folder / "game.asm", true},      {folder / "GAME.ASM", true},
        {folder / "sub/inner.asm", true}, {folder / "sub\\inner.asm", true},
        {folder / "sub", false},          {folder / "missing.asm", false},
        {folder / "game.asm/x", false},
    };
    for (const Row& row : rows) EXPECT_EQ(fileExists(row.path), row.exists) << row.path;
}

TEST(Win32Files, StampsTellFilesApartAndSeeChanges) {
    Win32TempFolder folder;
    ASSERT_TRUE(writeWideFile(folder.wide(L"x.bas"), "one"));
    ASSERT_TRUE(writeWideFile(folder.wide(L"y.bas"), "one"));
    const FileStamp x = fileStampOf(folder / "x.bas");
    ASSERT_TRUE(x.exists);
    EXPECT_EQ(x.size, 3u);
    EXPECT_TRUE(sameFile(x, fileStampOf(folder / "X.BAS")));
    // Leaves the folder by ".." and comes back in by its own last name, taken after the final
    // backslash of widePath. The path text differs while the file is the same, so comparing names
    // would not be enough.
    EXPECT_TRUE(sameFile(x, fileStampOf(folder / "..\\" +
                                        std::string(folder.widePath().begin() +
                                                        folder.widePath().find_last_of(L'\\') + 1,
                                                    folder.widePath().end()) +
                                        "\\x.bas")));
    EXPECT_FALSE(sameFile(x, fileStampOf(folder / "y.bas")));
    EXPECT_FALSE(fileStampOf(folder / "missing.bas").exists);
    EXPECT_TRUE(fileStampOf(folder.operator/("")).exists);  // a folder has a stamp too

    // Held exclusively, the file still tells who it is.
    Win32Files files;
    const OpenResult held = files.openFile(folder / "x.bas", OpenMode::WriteOnlyExclusive);
    ASSERT_EQ(held.cause, FileCause::Ok);
    // The open has changed nothing yet, and taking a stamp must work beside a handle that refuses
    // other opens.
    EXPECT_TRUE(sameState(x, fileStampOf(folder / "x.bas")));
    // Six bytes over the three of "one" raise the size from 3 to 6, so the states differ while the
    // identity stays.
    ASSERT_EQ(files.writeAll(held.handle, "longer", 6), FileCause::Ok);
    const FileStamp changed = fileStampOf(folder / "x.bas");
    EXPECT_TRUE(sameFile(x, changed));
    EXPECT_FALSE(sameState(x, changed));
    files.closeFile(held.handle);
}

}  // namespace
}  // namespace quillbrook
