// Everything the run, the console and the conversion ask of the operating system, and nothing
// more. One implementation per system (posix/, win32/), chosen by the build; the unit tests use
// a fake. No system header is included here or by any caller.
//
// Threads: every method is called from the run's thread only. An implementation may run
// threads of its own (drawing, key input); those only push into keyBuffer() and set the end
// request.
//
// Text: all text crossing this interface (paths, titles, dialog texts, program arguments) is
// 8-bit character codes as the program shows them (code page 437). Each implementation maps
// them to what its system expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_buffer.h"
#include "platform/screen_cells.h"

namespace quillbrook {

// Why a file request failed, as far as the run cares. Each implementation turns its own error
// numbers into these in one function.
enum class FileCause : std::uint8_t {
    Ok,
    PathNotFound,       // a folder in the path does not exist
    AccessDenied,       // refused access, lock, read-only medium, the path names a folder
    DeviceUnavailable,  // drive or device missing or not ready
    Other,              // any other failure (also a short write)
};

enum class OpenMode : std::uint8_t {
    ReadWriteCreate,    // read and write raw bytes, created empty when missing
    ReadOnly,           // read raw bytes; never created
    WriteOnlyCreate,    // write raw bytes, created empty when missing, never cut
    WriteOnlyTruncate,  // write; created when missing, cut to length 0 when present
    // Write; created when missing, never cut (truncateFile cuts it), and held exclusively:
    // while this handle is open, another open of the same file in this mode, by this or any
    // other process, is refused with AccessDenied.
    WriteOnlyExclusive,
};

using FileHandle = int;  // the implementation's own number; only meaningful to it

struct OpenResult {
    FileCause cause = FileCause::Ok;
    FileHandle handle = -1;  // valid only when cause is Ok
};

struct ReadResult {
    FileCause cause = FileCause::Ok;
    std::size_t count = 0;  // bytes read; fewer than asked means the end of the file
};

struct SizeResult {
    FileCause cause = FileCause::Ok;
    std::uint64_t size = 0;
};

// The most bytes of a started program's standard error that are kept; the rest is read and
// dropped, so that the program never blocks on a full pipe.
inline constexpr std::size_t ERROR_OUTPUT_KEPT = 4096;

struct ProgramResult {
    bool started = false;     // false: the program could not be started at all
    int exitStatus = 0;       // valid only when started; a program killed by a signal is not 0
    bool stopped = false;     // the end was requested while it ran, and it was stopped
    std::string errorOutput;  // the first ERROR_OUTPUT_KEPT bytes of its standard error, raw
};

// What tells two names of one file apart from two files, and a file from a changed one.
struct FileStamp {
    bool exists = false;        // false: nothing can be reached under the path
    std::uint64_t volume = 0;   // the device or volume that holds it
    std::uint64_t index = 0;    // its number on that volume (inode, file index)
    std::uint64_t size = 0;     // bytes
    std::int64_t modified = 0;  // last change, in the system's finest unit
};

// True when both stamps name one existing file (the same volume and index): another spelling,
// a link, or the same name in another case where the system ignores case.
inline bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
}

// True when both stamps show the same file unchanged (or both show nothing).
inline bool sameState(const FileStamp& a, const FileStamp& b) {
    if (!a.exists || !b.exists) return a.exists == b.exists;
    return sameFile(a, b) && a.size == b.size && a.modified == b.modified;
}

enum class DialogKind : std::uint8_t { YesNo, Ok };
enum class DialogAnswer : std::uint8_t { Yes, No, Ok };

class Platform {
  public:
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform() = default;

    // --- Program folder ---

    // Makes the folder that holds the program's own executable the current directory.
    // Returns false when the folder cannot be found or entered; the directory is then unchanged.
    virtual bool enterProgramFolder() = 0;

    // --- Existence test and programs ---

    // True when path names an existing entry that is not a folder. The path is taken literally,
    // relative to the current directory.
    virtual bool fileExists(const std::string& path) = 0;

    // The assembler's path below the program's folder, as the system spells it ("_asm6/asm6"
    // or "_asm6\asm6"); shown to users in messages too.
    virtual std::string assemblerPath() const = 0;

    // Starts program with exactly these arguments (each one argument, whatever it contains; no
    // shell or command interpreter reads them), hidden (no window, standard input and output
    // discarded), in the current directory, and waits for it without a time-out. Its standard
    // error is read while it runs: the first ERROR_OUTPUT_KEPT bytes are kept in errorOutput.
    // An end request while it runs ends the wait: the program is stopped (asked first, then
    // forced after one second), and the result says stopped.
    virtual ProgramResult runProgramHidden(const std::string& program,
                                           const std::vector<std::string>& arguments) = 0;

    // The identity and state of what path names (following links), relative to the current
    // directory; exists is false when nothing can be reached under it.
    virtual FileStamp fileStamp(const std::string& path) = 0;

    // --- Files ---

    // Opens path in the given mode. A folder at path is refused with AccessDenied. Opening
    // never blocks (a pipe without a reader is refused with DeviceUnavailable).
    virtual OpenResult openFile(const std::string& path, OpenMode mode) = 0;

    // Reads up to size bytes from the 0-based offset into buffer. Reaching the end of the file
    // is no failure: count tells how many bytes were there.
    virtual ReadResult readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                              std::size_t size) = 0;

    // Appends size bytes at the end of what this handle has written, with one system write,
    // so that they reach the file at once. Fewer bytes written than asked is Other.
    virtual FileCause writeAll(FileHandle handle, const char* data, std::size_t size) = 0;

    // The number of bytes the open file holds now.
    virtual SizeResult fileSize(FileHandle handle) = 0;

    // Cuts the open file to length 0; the next writeAll goes to its start.
    virtual FileCause truncateFile(FileHandle handle) = 0;

    // Closes the handle. Closing is never reported as a failure.
    virtual void closeFile(FileHandle handle) = 0;

    // --- Window ---

    // The title the window shows (the terminal's title where it has one).
    virtual void setWindowTitle(std::string_view title) = 0;

    // Shows the screen: the implementation copies cells and mark before it returns, so the
    // caller may change its cells at once. Called after every change the user may see.
    virtual void showScreen(const ScreenCells& cells, CursorMark mark) = 0;

    // The queue the window fills with key presses; the run takes keys from it.
    virtual KeyBuffer& keyBuffer() = 0;

    // True once the user closed the window, pressed Ctrl+Break (Ctrl+C in a terminal), the
    // terminal hung up or SIGTERM arrived. Stays true.
    // The end of piped input counts only once every key read before it has left keyBuffer()
    // AND the run has since called waitForKey() with the queue empty, that is once the run
    // waits for a key that can never come: a script's last answer is never lost to its end,
    // and the steps after it (the conversion, the report) still run.
    virtual bool endRequested() = 0;

    // Waits up to milliseconds; may return earlier once a key has been pushed into
    // keyBuffer() or the end has been requested, so that typed keys are taken at once.
    virtual void waitForKey(int milliseconds) = 0;

    // Waits exactly milliseconds (the pause of character code 7).
    virtual void sleep(int milliseconds) = 0;

    // A system-modal message box owned by the window. text holds its lines joined by '\n'.
    // YesNo answers Yes or No; Ok answers Ok. Waits for the answer.
    virtual DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                        DialogKind kind) = 0;

    // Called once when the program ends, on every path: the window closes (the pipe front end
    // writes its final screen, the terminal is restored).
    virtual void closeWindow() = 0;
};

// The real platform of the system the program was built for. Never null.
std::unique_ptr<Platform> createPlatform();

}  // namespace quillbrook
