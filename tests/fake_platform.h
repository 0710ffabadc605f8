// A platform for unit tests: in-memory files with failures injected per path, a log of started
// programs with a chosen result, keys typed ahead or fed like a script, a fake clock, scripted
// dialog answers, and the last screen shown.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillbrook::testing {

// A program that was started and ended with status; one that could not be started.
inline ProgramResult exitedWith(int status) {
    ProgramResult result;
    result.started = true;
    result.exitStatus = status;
    return result;
}
inline ProgramResult notStarted() { return ProgramResult{}; }

struct FakeFile {
    std::string bytes;
    bool folder = false;
    bool readOnly = false;  // refused for every mode that writes
};

struct StartedProgram {
    std::string program;
    std::vector<std::string> arguments;
};

struct ShownDialog {
    std::string caption;
    std::string text;
    DialogKind kind;
};

// Failures to inject for one path.
struct PathFailures {
    std::optional<FileCause> open;      // every open of the path
    std::optional<FileCause> read;      // every read of a handle of the path
    std::optional<FileCause> write;     // every write
    std::optional<FileCause> size;      // every length request
    std::optional<FileCause> truncate;  // every cut to length 0
    int readsBeforeFailure = 0;         // reads that succeed before `read` applies
    // With `read`: the bytes before this 0-based offset read well; a read that reaches it gets
    // them and then the failure.
    std::optional<std::uint64_t> readFailsFrom;
    int sizesBeforeFailure = 0;  // length requests that succeed before `size` applies
    bool writeOnly = false;      // every mode that reads is refused
};

class FakePlatform : public Platform {
  public:
    FakePlatform();

    // --- Set-up ---
    std::map<std::string, FakeFile> files;
    std::map<std::string, PathFailures> failures;
    std::string assemblerPathText = "_asm6/asm6";
    ProgramResult programResult = exitedWith(0);
    std::function<void(FakePlatform&, const StartedProgram&)> programAction;  // e.g. write an image
    std::vector<DialogAnswer> dialogAnswers;  // taken in order; Yes when none is left
    // Other names of one file (a link, another case): path -> the name it shares its file with.
    std::map<std::string, std::string> sameFileAs;
    // Files another process holds exclusively: their WriteOnlyExclusive opens are refused.
    std::vector<std::string> lockedElsewhere;

    // Keys pushed at once, as if typed before the run looked (lost beyond 15 waiting).
    void pressKeys(const std::vector<Key>& keys);
    void pressText(const std::string& text);
    // Keys fed as the buffer has room, like a script: none is lost.
    void feedKeys(const std::vector<Key>& keys);
    void feedText(const std::string& text);  // '\n' becomes Enter (13)
    // Pushes key once fake time reaches ms, while the run waits.
    void pressKeyAt(long long ms, Key key) { timed_.push_back({ms, key}); }
    // Requests the end once fake time reaches ms (0: at once).
    void requestEndAt(long long ms) { endAt_ = ms; }
    // Requests the end once every fed key has left the buffer and the run waits for more, as
    // the end of piped input does.
    bool endWhenInputDone = true;

    // --- What happened ---
    std::vector<StartedProgram> started;
    std::vector<ShownDialog> dialogs;
    std::vector<int> waits;              // every waitForKey, in ms
    std::vector<int> sleeps;             // every sleep, in ms
    std::vector<int> handlesOpenAtWait;  // open handles at every waitForKey
    int reads = 0;                       // every readAt, failed ones included
    std::vector<std::string> titles;
    ScreenCells screen{};
    CursorMark mark{};
    int presents = 0;
    std::vector<ScreenCells> history;  // every screen shown, when keepHistory
    bool keepHistory = false;
    bool enteredProgramFolder = false;
    bool windowClosed = false;
    bool starved = false;  // the run waited on with nothing left to type: the test ended it
    long long now = 0;
    int openHandles() const { return static_cast<int>(handles_.size()); }

    // Rows of the last screen without trailing blanks, trailing empty rows left out.
    std::vector<std::string> screenLines() const;
    std::string row(int number) const;

    // --- Platform ---
    bool enterProgramFolder() override;
    bool fileExists(const std::string& path) override;
    std::string assemblerPath() const override { return assemblerPathText; }
    ProgramResult runProgramHidden(const std::string& program,
                                   const std::vector<std::string>& arguments) override;
    FileStamp fileStamp(const std::string& path) override;
    OpenResult openFile(const std::string& path, OpenMode mode) override;
    ReadResult readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                      std::size_t size) override;
    FileCause writeAll(FileHandle handle, const char* data, std::size_t size) override;
    SizeResult fileSize(FileHandle handle) override;
    FileCause truncateFile(FileHandle handle) override;
    void closeFile(FileHandle handle) override;
    void setWindowTitle(std::string_view title) override;
    void showScreen(const ScreenCells& cells, CursorMark cursor) override;
    KeyBuffer& keyBuffer() override { return keys_; }
    bool endRequested() override;
    void waitForKey(int milliseconds) override;
    void sleep(int milliseconds) override;
    DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                DialogKind kind) override;
    void closeWindow() override { windowClosed = true; }

    // Takes keys for a dialog the way the pipe front end does; exposed for tests of dialogs.
    std::optional<Key> nextFedKey();

  private:
    struct Handle {
        std::string path;
        bool readable;
        bool writable;
        bool exclusive = false;
    };
    const std::string& fileNameOf(const std::string& path) const;
    void deliverFedKeys();

    KeyBuffer keys_;
    std::vector<Key> fed_;
    std::vector<std::pair<long long, Key>> timed_;
    std::size_t fedNext_ = 0;
    std::map<FileHandle, Handle> handles_;
    FileHandle nextHandle_ = 100;
    long long endAt_ = -1;
    bool ended_ = false;
};

std::vector<Key> keysOf(const std::string& text);  // '\n' becomes Enter (13)

}  // namespace quillbrook::testing
