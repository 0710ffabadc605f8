// The POSIX platform: files and programs of the system itself, the window of a front end (the
// terminal, or pipes when either standard stream is not a terminal).
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/platform.h"
#include "platform/posix/pipe_front_end.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/terminal_front_end.h"

namespace quillbrook {

namespace {

// A standard stream that was closed when the program started (`<&-`) is put on /dev/null, so
// that no file the run opens can take its number and be read as keys or written as the screen.
// A closed input thus reads as an input that has ended.
void fillClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

class PosixPlatform : public Platform {
  public:
    explicit PosixPlatform(std::unique_ptr<FrontEnd> frontEnd) : frontEnd_(std::move(frontEnd)) {}
    ~PosixPlatform() override { closeWindow(); }

    bool enterProgramFolder() override { return quillbrook::enterProgramFolder(); }
    bool fileExists(const std::string& path) override { return quillbrook::fileExists(path); }
    std::string assemblerPath() const override { return "_asm6/asm6"; }
    ProgramResult runProgramHidden(const std::string& program,
                                   const std::vector<std::string>& arguments) override {
        return quillbrook::runProgramHidden(program, arguments,
                                            [this] { return frontEnd_->endRequested(); });
    }
    FileStamp fileStamp(const std::string& path) override { return fileStampOf(path); }

    OpenResult openFile(const std::string& path, OpenMode mode) override {
        return files_.openFile(path, mode);
    }
    ReadResult readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                      std::size_t size) override {
        return files_.readAt(handle, offset, buffer, size);
    }
    FileCause writeAll(FileHandle handle, const char* data, std::size_t size) override {
        return files_.writeAll(handle, data, size);
    }
    SizeResult fileSize(FileHandle handle) override { return files_.fileSize(handle); }
    FileCause truncateFile(FileHandle handle) override { return files_.truncateFile(handle); }
    void closeFile(FileHandle handle) override { files_.closeFile(handle); }

    void setWindowTitle(std::string_view title) override { frontEnd_->setWindowTitle(title); }
    void showScreen(const ScreenCells& cells, CursorMark mark) override {
        frontEnd_->showScreen(cells, mark);
    }
    KeyBuffer& keyBuffer() override { return frontEnd_->keyBuffer(); }
    bool endRequested() override { return frontEnd_->endRequested(); }
    void waitForKey(int milliseconds) override { frontEnd_->waitForKey(milliseconds); }

    void sleep(int milliseconds) override {
        if (milliseconds <= 0) return;
        timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

    DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                DialogKind kind) override {
        return frontEnd_->showMessageBox(caption, text, kind);
    }
    void closeWindow() override { frontEnd_->closeWindow(); }

  private:
    PosixFiles files_;
    std::unique_ptr<FrontEnd> frontEnd_;
};

}  // namespace

std::unique_ptr<Platform> createPlatform() {
#if defined(__GLIBC__)
    // One heap for every thread: the terminal's window thread would otherwise reserve an arena of
    // its own (a 128 MiB mapping) for its few small allocations.
    mallopt(M_ARENA_MAX, 1);
#endif
    fillClosedStandardStreams();
    std::unique_ptr<FrontEnd> frontEnd;
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        std::string note;
        frontEnd = TerminalFrontEnd::open(&note);
        if (!note.empty()) {
            [[maybe_unused]] const ssize_t ignored =
                ::write(STDERR_FILENO, note.data(), note.size());
        }
    }
    if (!frontEnd) {
        frontEnd = std::make_unique<PipeFrontEnd>(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
    }
    return std::make_unique<PosixPlatform>(std::move(frontEnd));
}

}  // namespace quillbrook
