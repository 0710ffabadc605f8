#include "platform/win32/win32_process.h"

#include <windows.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_command_line.h"

namespace quillbrook {

bool enterProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), path.size());
        if (length == 0) return false;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return false;
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return false;
    // "C:\quillbrook.exe": the folder is the root "C:\", not the drive's current folder "C:".
    path.resize(slash == 2 && path[1] == L':' ? slash + 1 : slash);
    return SetCurrentDirectoryW(path.c_str()) != 0;
}

bool fileExists(const std::string& path) {
    std::wstring name = wideText(path);
    std::replace(name.begin(), name.end(), L'/', L'\\');
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

// How often the wait looks at the end request and the pipe.
constexpr DWORD STOP_POLL_MS = 20;
// How long a terminated program may take to be gone.
constexpr DWORD STOP_GRACE_MS = 5000;

class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }

    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (valid()) CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

// The read end of the child's standard error: the first ERROR_OUTPUT_KEPT bytes are kept, the
// rest is read and dropped. Anonymous pipes cannot be waited on, so what is there is looked
// at with PeekNamedPipe and only that much is read: a read never blocks.
class ErrorOutput {
  public:
    explicit ErrorOutput(HANDLE pipe) : pipe_(pipe) {}

    // Reads what is there now; false once the pipe has ended (every writer closed).
    bool take() {
        for (;;) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &waiting, nullptr)) return false;
            if (waiting == 0) return true;
            char bytes[4096];
            DWORD got = 0;
            const DWORD ask = std::min<DWORD>(waiting, sizeof bytes);
            if (!ReadFile(pipe_, bytes, ask, &got, nullptr)) return false;
            const std::size_t room = ERROR_OUTPUT_KEPT - kept_.size();
            kept_.append(bytes, std::min<std::size_t>(room, got));
        }
    }

    std::string release() { return std::move(kept_); }

  private:
    HANDLE pipe_;
    std::string kept_;
};

std::wstring applicationName(const std::string& program) {
    std::wstring name = wideText(program);
    std::replace(name.begin(), name.end(), L'/', L'\\');
    const std::size_t part = name.find_last_of(L'\\');
    const std::size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos || (part != std::wstring::npos && dot < part)) name += L".exe";
    return name;
}

}  // namespace

ProgramResult runProgramHidden(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::function<bool()>& stopRequested) {
    std::vector<std::u16string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(cp437ToUtf16(program));
    for (const std::string& argument : arguments) words.push_back(cp437ToUtf16(argument));
    const std::u16string line = windowsCommandLine(words);
    std::wstring commandLine(line.begin(), line.end());  // CreateProcessW may write into it
    const std::wstring application = applicationName(program);

    // Only the child's ends are inheritable; the parent's read end is not, so that the pipe
    // ends when the child (and whatever it started) has gone.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    OwnedHandle readEnd;
    OwnedHandle writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0)) return {};
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    OwnedHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!nul.valid()) return {};

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = writeEnd.get();
    PROCESS_INFORMATION started{};
    const BOOL created =
        CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    // The parent's copies go at once: the pipe ends only when no write end is left.
    writeEnd.reset();
    nul.reset();
    if (!created) return {};
    OwnedHandle process(started.hProcess);
    CloseHandle(started.hThread);

    ProgramResult result;
    result.started = true;
    ErrorOutput errors(readEnd.get());
    bool pipeOpen = true;
    for (;;) {
        if (stopRequested && stopRequested()) {
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), STOP_GRACE_MS);
            result.stopped = true;
            break;
        }
        if (pipeOpen) pipeOpen = errors.take();
        if (WaitForSingleObject(process.get(), STOP_POLL_MS) == WAIT_OBJECT_0) break;
    }
    // What it wrote before it ended; a descendant that keeps the pipe open is not waited for.
    if (pipeOpen) errors.take();
    DWORD status = 0;
    result.exitStatus = GetExitCodeProcess(process.get(), &status) ? static_cast<int>(status) : -1;
    result.errorOutput = errors.release();
    return result;
}

}  // namespace quillbrook
