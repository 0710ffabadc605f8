// The Windows platform: the files and programs of the system itself and a window of its own.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_window.h"

namespace quillbrook {

namespace {

class Win32Platform : public Platform {
  public:
    explicit Win32Platform(std::unique_ptr<Win32Window> window) : window_(std::move(window)) {}
    ~Win32Platform() override { closeWindow(); }

    bool enterProgramFolder() override { return quillbrook::enterProgramFolder(); }
    bool fileExists(const std::string& path) override { return quillbrook::fileExists(path); }
    std::string assemblerPath() const override { return "_asm6\\asm6"; }
    ProgramResult runProgramHidden(const std::string& program,
                                   const std::vector<std::string>& arguments) override {
        return quillbrook::runProgramHidden(program, arguments, [this] { return endRequested(); });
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

    void setWindowTitle(std::string_view title) override {
        if (window_) window_->setWindowTitle(title);
    }
    void showScreen(const ScreenCells& cells, CursorMark mark) override {
        if (window_) window_->showScreen(cells, mark);
    }
    KeyBuffer& keyBuffer() override { return window_ ? window_->keyBuffer() : noKeys_; }
    // Without a window no key can ever come: the run ends at once.
    bool endRequested() override { return !window_ || window_->endRequested(); }
    void waitForKey(int milliseconds) override {
        if (window_) window_->waitForKey(milliseconds);
    }
    void sleep(int milliseconds) override {
        if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
    }
    DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                DialogKind kind) override {
        if (window_) return window_->showMessageBox(caption, text, kind);
        return kind == DialogKind::Ok ? DialogAnswer::Ok : DialogAnswer::No;
    }
    void closeWindow() override {
        if (window_) window_->closeWindow();
    }

  private:
    Win32Files files_;
    std::unique_ptr<Win32Window> window_;
    KeyBuffer noKeys_;
};

}  // namespace

std::unique_ptr<Platform> createPlatform() {
    // A drive without its medium answers "not ready" instead of asking the user, and a started
    // program that fails shows no box of the system's either (the error mode is inherited).
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    return std::make_unique<Win32Platform>(Win32Window::open());
}

}  // namespace quillbrook
