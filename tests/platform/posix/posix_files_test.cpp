/*
 * Checks the POSIX file layer against real files, folders and FIFOs in a temporary folder,
 * comparing the FileCause that comes back with the expected one. The usual path is openFile, a
 * check for Ok, calls on the returned handle, then closeFile, while readTextFile looks at the same
 * file from outside. Cuts made by truncateFile have tests of their own, because an old byte may
 * remain in the file until a write or a look at the file removes it. FileSizeLimit and a forked
 * child supply failures that ordinary files do not give: a write that stops halfway and a refusal
 * by file mode.
 */
#include "platform/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace quillbrook {
namespace {

// A limit on the size of the files this process writes, with SIGXFSZ ignored so that a write
// past it fails instead of ending the tests; both put back when it goes.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit goes down, so there is no moment at which a long
    // write could end the process. If the limit cannot be read or set, inForce_ stays false and
    // the destructor puts back the signal action alone.
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction_);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        rlimit limited = saved_;
        // Lowers the soft limit and keeps the hard one, since a process without privileges may
        // raise its soft limit again up to the hard one but could not undo a lowered hard limit.
        limited.rlim_cur = bytes;
        inForce_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Undoes the constructor in reverse: the limit goes first, so SIGXFSZ is still ignored for as
    // long as the small limit holds.
    ~FileSizeLimit() {
        if (inForce_) ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    // A copy would put the saved limit and action back twice, the first time while the other
    // object still relies on them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Tests assert this before they write: without the limit a 12-byte write would simply succeed
    // and the expected failure would not come.
    bool inForce() const { return inForce_; }

  private:
    rlimit saved_{};
    struct sigaction previousAction_ {};
    bool inForce_ = false;
};

// Names a mode in failure messages. The return after the switch covers a value that is none of the
// enumerators.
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

// The modes that the loop in FailedOpens tries on its bad paths. WriteOnlyExclusive is not among
// them; the tests of cut files open with it instead.
constexpr OpenMode ALL_MODES[] = {OpenMode::ReadWriteCreate, OpenMode::ReadOnly,
                                  OpenMode::WriteOnlyCreate, OpenMode::WriteOnlyTruncate};

// Fixes the mapping that the other tests lean on when they expect a cause: a folder opened for
// writing gives EISDIR and so AccessDenied, a read on a write-only descriptor gives EBADF and so
// Other.
TEST(PosixFiles, ErrnoToCause) {
    const std::vector<std::pair<int, FileCause>> rows = {
        {ENOENT, FileCause::PathNotFound},
        {ENOTDIR, FileCause::PathNotFound},
        {EACCES, FileCause::AccessDenied},
        {EPERM, FileCause::AccessDenied},
        {EROFS, FileCause::AccessDenied},
        {EISDIR, FileCause::AccessDenied},
        {ETXTBSY, FileCause::AccessDenied},
        {ENXIO, FileCause::DeviceUnavailable},
        {ENODEV, FileCause::DeviceUnavailable},
        {EIO, FileCause::Other},
        {ENOSPC, FileCause::Other},
        {ESPIPE, FileCause::Other},
        {EBADF, FileCause::Other},
        {ENAMETOOLONG, FileCause::Other},
        {EFBIG, FileCause::Other},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run shows the wrong
    // rows together.
    for (const auto& [error, cause] : rows) {
        EXPECT_EQ(fileCauseFromErrno(error), cause) << "errno " << error;
    }
}

// Sets up one obstacle of each kind, then opens paths that run into them and compares the causes.
// The rows come from a loop for obstacles that stop the four listed modes alike, and from single
// lines where the mode matters.
TEST(PosixFiles, FailedOpens) {
    TempFolder folder;
    writeTextFile(folder / "file", "x");
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    // The link leads to the file of the running test program. Linux refuses to open a program for
    // writing while it runs (ETXTBSY), and does so for root too, which a file mode would not.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    struct Row {
        std::string path;
        OpenMode mode;
        FileCause cause;
    };
    std::vector<Row> rows;
    // A missing folder on the way gives ENOENT, and a plain file used as a folder gives ENOTDIR;
    // both count as PathNotFound. A folder as the target must be refused even for ReadOnly,
    // although the system's open() accepts a folder for reading, so openFile has to notice that
    // case itself. The empty path counts as not found.
    for (OpenMode mode : ALL_MODES) {
        rows.push_back({folder / "missing/game.nes", mode, FileCause::PathNotFound});
        rows.push_back({folder / "file/game.nes", mode, FileCause::PathNotFound});
        rows.push_back({folder / "folder", mode, FileCause::AccessDenied});
        rows.push_back({"", mode, FileCause::PathNotFound});
    }
    // Tried with ReadOnly alone, because the creating modes would make this file instead of
    // failing.
    rows.push_back({folder / "missing.nes", OpenMode::ReadOnly, FileCause::PathNotFound});
    // A FIFO that nobody reads refuses a writer at once instead of hanging the run.
    rows.push_back({folder / "fifo", OpenMode::WriteOnlyCreate, FileCause::DeviceUnavailable});
    // ReadWriteCreate has no FIFO row: Linux opens a FIFO for reading and writing at once even
    // when nobody is at the other end.
    rows.push_back({folder / "fifo", OpenMode::WriteOnlyTruncate, FileCause::DeviceUnavailable});
    // The running program itself cannot be written.
    rows.push_back({self, OpenMode::WriteOnlyCreate, FileCause::AccessDenied});
    rows.push_back({self, OpenMode::ReadWriteCreate, FileCause::AccessDenied});

    PosixFiles files;
    for (const Row& row : rows) {
        const OpenResult result = files.openFile(row.path, row.mode);
        EXPECT_EQ(result.cause, row.cause) << row.path << " " << modeName(row.mode);
        // Keeps an open that wrongly succeeded from holding its descriptor during the later rows.
        if (result.cause == FileCause::Ok) files.closeFile(result.handle);
    }
    // The ReadOnly open of this path must fail without leaving a new empty file.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.nes"));
}

// Run in a child that has given up root, so that the file's mode counts.
TEST(PosixFiles, ReadOnlyFileRefusesWriting) {
    TempFolder folder;
    const std::string path = folder / "locked.bas";
    writeTextFile(path, "kept");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The child may run as another user, who needs search permission on the folder to get to the
    // file at all. Without it ReadOnly would be refused as well.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        PosixFiles files;
        // Assertions made in the child would not reach the parent's results, so the child counts
        // the wrong opens and returns the count as its exit status. Four opens give at most 4,
        // which cannot be mistaken for the 90 above. It leaves by _exit, so neither destructors
        // nor the rest of the test run happen a second time.
        int failures = 0;
        for (OpenMode mode :
             {OpenMode::ReadWriteCreate, OpenMode::WriteOnlyCreate, OpenMode::WriteOnlyTruncate}) {
            if (files.openFile(path, mode).cause != FileCause::AccessDenied) ++failures;
        }
        if (files.openFile(path, OpenMode::ReadOnly).cause != FileCause::Ok) ++failures;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "opens that were not as expected (90: no setuid)";
    // A refused WriteOnlyTruncate must not have emptied the file on the way.
    EXPECT_EQ(readTextFile(path), "kept");
}

// Writes "AB" through a fresh handle and looks at what the file holds then. That shows whether the
// mode keeps old content, where the first write lands and whether the handle can read.
TEST(PosixFiles, OpenModes) {
    TempFolder folder;
    PosixFiles files;
    struct Row {
        OpenMode mode;
        bool existing;      // the file holds "old!" before the open
        std::string after;  // what it holds after writing "AB"
        bool canRead;
    };
    // The creating modes keep old content and write from offset 0, so "AB" over "old!" leaves
    // "ABd!". The truncating mode drops the old content first, which leaves "AB".
    const std::vector<Row> rows = {
        {OpenMode::ReadWriteCreate, false, "AB", true},
        {OpenMode::ReadWriteCreate, true, "ABd!", true},
        {OpenMode::WriteOnlyCreate, false, "AB", false},
        {OpenMode::WriteOnlyCreate, true, "ABd!", false},
        {OpenMode::WriteOnlyTruncate, false, "AB", false},
        {OpenMode::WriteOnlyTruncate, true, "AB", false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(modeName(row.mode) + (row.existing ? " existing" : " new"));
        // A file of its own for each row, so a row marked as new really finds nothing there.
        const std::string path = folder / ("file" + std::to_string(i));
        if (row.existing) writeTextFile(path, "old!");
        const OpenResult opened = files.openFile(path, row.mode);
        ASSERT_EQ(opened.cause, FileCause::Ok);
        EXPECT_EQ(files.writeAll(opened.handle, "AB", 2), FileCause::Ok);
        std::uint8_t byte = 0;
        // The read names its own offset, so it finds the "A" although the write has moved on to
        // offset 2. On a write-only handle the system refuses it.
        EXPECT_EQ(files.readAt(opened.handle, 0, &byte, 1).cause,
                  row.canRead ? FileCause::Ok : FileCause::Other);
        files.closeFile(opened.handle);
        EXPECT_EQ(readTextFile(path), row.after);
    }

    // file1 belongs to the second row and exists by now, as ReadOnly needs.
    const OpenResult readOnly = files.openFile(folder / "file1", OpenMode::ReadOnly);
    ASSERT_EQ(readOnly.cause, FileCause::Ok);
    EXPECT_EQ(files.writeAll(readOnly.handle, "x", 1), FileCause::Other);
    files.closeFile(readOnly.handle);
}

// A read at or past the end is no error: the cause stays Ok and the count tells how many bytes
// were there.
TEST(PosixFiles, ReadsAtOffsetsAndBeyondTheEnd) {
    TempFolder folder;
    writeTextFile(folder / "short.nes", "0123456789");
    PosixFiles files;
    const OpenResult opened = files.openFile(folder / "short.nes", OpenMode::ReadOnly);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    struct Row {
        std::uint64_t offset;
        std::size_t size;
        std::string bytes;
    };
    // The file has 10 bytes, so 4 bytes from offset 8 yield "89", and offset 10 is already the
    // end. The largest offset does not fit the signed offset type of the system, which would
    // refuse it as negative; readAt must still answer Ok with no bytes.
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
        {0xFFFFFFFFFFFFFFFFull, 2, ""},
    };
    for (const Row& row : rows) {
        // One byte more than is asked for, filled with 0xEE as a guard. It also gives the read of
        // size 0 a real buffer.
        std::vector<std::uint8_t> buffer(row.size + 1, 0xEE);
        const ReadResult result = files.readAt(opened.handle, row.offset, buffer.data(), row.size);
        EXPECT_EQ(result.cause, FileCause::Ok) << row.offset;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + result.count), row.bytes)
            << row.offset;
        EXPECT_EQ(buffer[row.size], 0xEE) << "wrote past the buffer at " << row.offset;
    }
    files.closeFile(opened.handle);
}

TEST(PosixFiles, WritesGoOutAtOnceAndSizeFollows) {
    TempFolder folder;
    PosixFiles files;
    const std::string path = folder / "game.bas";
    const OpenResult opened = files.openFile(path, OpenMode::ReadWriteCreate);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    EXPECT_EQ(files.fileSize(opened.handle).size, 0u);
    const std::string line = "1 POKE &H6000,169,1\r\n";
    ASSERT_EQ(files.writeAll(opened.handle, line.data(), line.size()), FileCause::Ok);
    EXPECT_EQ(readTextFile(path), line);  // seen by another reader before any close
    // Reading at an offset does not move the place where the next line goes.
    std::uint8_t first = 0;
    EXPECT_EQ(files.readAt(opened.handle, 0, &first, 1).count, 1u);
    ASSERT_EQ(files.writeAll(opened.handle, "2 CALL &H6000\r\n", 15), FileCause::Ok);
    // The two lines have 21 and 15 bytes, so the size is 36. Had the read moved the write position
    // to 1, the second line would have landed inside the first.
    const SizeResult size = files.fileSize(opened.handle);
    EXPECT_EQ(size.cause, FileCause::Ok);
    EXPECT_EQ(size.size, line.size() + 15);
    EXPECT_EQ(readTextFile(path), line + "2 CALL &H6000\r\n");
    files.closeFile(opened.handle);
}

// Of the 12 bytes 8 fit under the limit. The rest cannot be written, so writeAll reports Other
// even though the file has grown, and the next write finds no room at all.
TEST(PosixFiles, ShortWriteIsOther) {
    TempFolder folder;
    PosixFiles files;
    const OpenResult opened = files.openFile(folder / "limited.bas", OpenMode::WriteOnlyTruncate);
    ASSERT_EQ(opened.cause, FileCause::Ok);

    // The results are kept and compared after the block: the limit holds for the whole process, so
    // a test report sent to a file would be cut as well.
    FileCause cut = FileCause::Ok;
    FileCause full = FileCause::Ok;
    {
        const FileSizeLimit limit(8);  // the kernel writes only part of a 12-byte line
        ASSERT_TRUE(limit.inForce());
        cut = files.writeAll(opened.handle, "123456789012", 12);
        full = files.writeAll(opened.handle, "x", 1);
    }

    EXPECT_EQ(cut, FileCause::Other);
    EXPECT_EQ(full, FileCause::Other);
    EXPECT_EQ(readTextFile(folder / "limited.bas"), "12345678");
    files.closeFile(opened.handle);
}

// A cut listing holds only what was written since, however long it was, once anything can
// look at it: its length, its close, a failed write, settleCuts.
TEST(PosixFiles, CutFileHoldsOnlyWhatWasWrittenSince) {
    // The ways in which the state of a cut file can come to light. Destructor means that nothing
    // looks before the PosixFiles object goes.
    enum class Look { Length, Close, SettleCuts, ReadAt, Destructor };
    struct Row {
        std::string old;
        std::vector<std::string> lines;
        Look look;
    };
    // Far longer than the new lines, so old bytes left behind them show in the comparison.
    const std::string longOld(10000, 'o');
    // The old text is empty, longer, equally long (15 bytes) or shorter than the new lines. The
    // row without lines checks that a cut followed by no write still leaves an empty file.
    const std::vector<Row> rows = {
        {"", {"1 CALL &H6000\r\n"}, Look::Length},
        {longOld, {"1 POKE &H6000,&HA9\r\n", "2 CALL &H6000\r\n"}, Look::Length},
        {longOld, {"1 CALL &H6000\r\n"}, Look::Close},
        {longOld, {"1 CALL &H6000\r\n"}, Look::SettleCuts},
        {longOld, {"1 CALL &H6000\r\n"}, Look::ReadAt},
        {longOld, {"1 CALL &H6000\r\n"}, Look::Destructor},
        {longOld, {}, Look::Length},
        {"1 CALL &H6000\r\n", {"1 CALL &H6001\r\n"}, Look::Close},
        {"short", {"1 POKE &H6000,&HA9\r\n", "2 CALL &H6000\r\n"}, Look::Close},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.old.substr(0, 20)) + " look " +
                     std::to_string(static_cast<int>(row.look)));
        TempFolder folder;
        const std::string path = folder / "game.bas";
        writeTextFile(path, row.old);
        std::string written;
        {
            // The inner block ends the life of this object before the last check, which is what
            // the Destructor rows need.
            PosixFiles files;
            const OpenResult opened = files.openFile(path, OpenMode::ReadWriteCreate);
            ASSERT_EQ(opened.cause, FileCause::Ok);
            // The cut comes before the first write, so the lines start at offset 0 of a file
            // treated as empty.
            ASSERT_EQ(files.truncateFile(opened.handle), FileCause::Ok);
            for (const std::string& line : row.lines) {
                ASSERT_EQ(files.writeAll(opened.handle, line.data(), line.size()), FileCause::Ok);
                written += line;
            }
            switch (row.look) {
                case Look::Length:
                    EXPECT_EQ(files.fileSize(opened.handle).size, written.size());
                    break;
                case Look::Close:
                    files.closeFile(opened.handle);
                    break;
                case Look::SettleCuts:
                    files.settleCuts();
                    break;
                // Asks for the byte just behind the new text: a leftover old byte there would give
                // a count of 1.
                case Look::ReadAt: {
                    std::uint8_t byte = 0;
                    EXPECT_EQ(files.readAt(opened.handle, written.size(), &byte, 1).count, 0u);
                    break;
                }
                case Look::Destructor:
                    break;
            }
            // Read while the PosixFiles object is still alive, so the look itself must have
            // settled the file and not the destructor. The Destructor rows have had no look yet
            // and wait for the check below.
            if (row.look != Look::Destructor) {
                EXPECT_EQ(readTextFile(path), written);
            }
        }
        // Repeated after the destructor, which must not change a file that is already settled or
        // closed.
        EXPECT_EQ(readTextFile(path), written);
    }
}

// A run killed while it writes the lines leaves its own lines and no old ones: the old listing
// is gone from the moment of the cut but for its first byte, which the first line covers.
TEST(PosixFiles, CutLeavesNoOldLineBehindTheNewOnes) {
    TempFolder folder;
    const std::string path = folder / "game.bas";
    writeTextFile(path, "1 POKE &H6000,&HA9\r\n2 POKE &H6001,&H0\r\n3 CALL &H6000\r\n");
    PosixFiles files;
    // The file exists already and the open must succeed, so this mode does not mean that the file
    // has to be new.
    const OpenResult opened = files.openFile(path, OpenMode::WriteOnlyExclusive);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    ASSERT_EQ(files.truncateFile(opened.handle), FileCause::Ok);
    // Read before any new line is written: one old byte may remain, a whole old line may not.
    EXPECT_LE(readTextFile(path).size(), 1u);
    const std::string line = "1 CALL &H6000\r\n";
    ASSERT_EQ(files.writeAll(opened.handle, line.data(), line.size()), FileCause::Ok);
    EXPECT_EQ(readTextFile(path), line);  // as a kill at this point would leave it
    files.closeFile(opened.handle);
}

// The old 100 bytes are cut, then a write stops after 8. The file must hold those 8 bytes and
// nothing old behind them.
TEST(PosixFiles, FailedWriteAfterACutLeavesOnlyWhatWasWritten) {
    TempFolder folder;
    const std::string path = folder / "limited.bas";
    writeTextFile(path, std::string(100, 'o'));
    PosixFiles files;
    const OpenResult opened = files.openFile(path, OpenMode::WriteOnlyExclusive);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    ASSERT_EQ(files.truncateFile(opened.handle), FileCause::Ok);

    FileCause cut = FileCause::Ok;
    std::string seen;
    {
        const FileSizeLimit limit(8);  // the kernel writes only part of a 12-byte line
        ASSERT_TRUE(limit.inForce());
        cut = files.writeAll(opened.handle, "123456789012", 12);
        // Read before closeFile, since closing settles a cut as well and would hide a failed write
        // that did not.
        seen = readTextFile(path);  // what a dialog about the failure would show
    }

    EXPECT_EQ(cut, FileCause::Other);
    EXPECT_EQ(seen, "12345678");
    files.closeFile(opened.handle);
}

// Opening a FIFO for reading normally waits for a writer. None comes here, so the test would hang
// if openFile waited. Reading at an offset is impossible on a FIFO (ESPIPE), hence Other.
TEST(PosixFiles, FifoOpensForReadingButCannotBeReadAtAnOffset) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    PosixFiles files;
    const OpenResult opened = files.openFile(folder / "fifo", OpenMode::ReadOnly);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    std::uint8_t byte = 0;
    EXPECT_EQ(files.readAt(opened.handle, 0, &byte, 1).cause, FileCause::Other);
    files.closeFile(opened.handle);
}

// The numbers 0, 1 and 2 are usually open descriptors of the process, so the system would accept
// them. PosixFiles has to know which handles it gave out and refuse the others before it makes a
// call.
TEST(PosixFiles, HandlesItDidNotOpenAreRefused) {
    PosixFiles files;
    std::uint8_t byte = 0;
    for (FileHandle handle : {-1, 0, 1, 2, 12345}) {
        EXPECT_EQ(files.readAt(handle, 0, &byte, 1).cause, FileCause::Other) << handle;
        EXPECT_EQ(files.writeAll(handle, "x", 1), FileCause::Other) << handle;
        EXPECT_EQ(files.fileSize(handle).cause, FileCause::Other) << handle;
        files.closeFile(handle);
    }
    // closeFile reports nothing, so the descriptor itself is asked; fcntl gives -1 for a closed
    // one.
    EXPECT_GE(::fcntl(1, F_GETFD), 0) << "standard output was closed";
}

TEST(PosixFiles, NamesReachTheSystemAsUtf8) {
    TempFolder folder;
    PosixFiles files;
    // Codes 0x82 and 0x01 are shown as e-acute and a smiley, so the file has those names.
    const OpenResult opened =
        files.openFile(folder.path().string() + "/caf\x82 \x01.bas", OpenMode::ReadWriteCreate);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    files.closeFile(opened.handle);
    // The system must see the UTF-8 form of the two codes, which is how this name is spelled.
    EXPECT_TRUE(std::filesystem::exists(folder / "caf\u00E9 \u263A.bas"));
}

// Uses the handle directly as a descriptor, which ties the test to a FileHandle being the
// descriptor number.
TEST(PosixFiles, DescriptorsAreClosedOnExec) {
    TempFolder folder;
    PosixFiles files;
    const OpenResult opened = files.openFile(folder / "a.bas", OpenMode::ReadWriteCreate);
    ASSERT_EQ(opened.cause, FileCause::Ok);
    // With this flag a program started later does not inherit the open file.
    EXPECT_NE(::fcntl(opened.handle, F_GETFD) & FD_CLOEXEC, 0);
    // Opening a FIFO without hanging takes O_NONBLOCK, but the flag must not stay on the
    // descriptor that is handed out.
    EXPECT_EQ(::fcntl(opened.handle, F_GETFL) & O_NONBLOCK, 0);
    files.closeFile(opened.handle);
}

}  // namespace
}  // namespace quillbrook
