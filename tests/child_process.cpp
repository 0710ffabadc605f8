#include "child_process.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/windows_command_line.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#endif

namespace quillbrook {

namespace fs = std::filesystem;

#if defined(_WIN32)

namespace {

std::u16string utf16(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return std::u16string(wide.begin(), wide.end());
}

// A handle the child inherits; the files may be removed while it still holds them.
HANDLE inheritable(const wchar_t* name, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherited, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Waits until no one else holds the file: Wine reports a child's exit a moment before the
// child lets go of its handles, and until then the file can be neither removed nor made
// afresh for the next run.
void awaitRelease(const fs::path& file) {
    for (int attempt = 0; attempt < 10000; ++attempt) {
        HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION) return;
        Sleep(1);
    }
}

}  // namespace

ChildRun runChild(const fs::path& program, const std::vector<std::string>& arguments,
                  const fs::path& folder, const fs::path& outFile, const fs::path& errFile) {
    const fs::path absolute = fs::absolute(program);
    std::vector<std::u16string> words = {absolute.u16string()};
    for (const std::string& a : arguments) words.push_back(utf16(a));
    const std::u16string line16 = windowsCommandLine(words);
    std::wstring line(line16.begin(), line16.end());

    ChildRun run;
    PROCESS_INFORMATION process{};
    // Under Wine on a busy machine a start now and then fails at once and works when tried
    // again; one that keeps failing is reported as not started.
    for (int attempt = 0; attempt < 3 && !run.started; ++attempt) {
        if (attempt > 0) Sleep(50);
        HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
        HANDLE out = inheritable(fs::absolute(outFile).c_str(), GENERIC_WRITE, CREATE_ALWAYS);
        HANDLE err = inheritable(fs::absolute(errFile).c_str(), GENERIC_WRITE, CREATE_ALWAYS);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::wstring attemptLine = line;  // CreateProcessW may write into its command line
        run.started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                      err != INVALID_HANDLE_VALUE &&
                      CreateProcessW(absolute.c_str(), attemptLine.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process);
        for (HANDLE h : {in, out, err}) {
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
    }
    if (!run.started) return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status)) run.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    awaitRelease(fs::absolute(outFile));
    awaitRelease(fs::absolute(errFile));
    return run;
}

#else

extern "C" char** environ;

ChildRun runChild(const fs::path& program, const std::vector<std::string>& arguments,
                  const fs::path& folder, const fs::path& outFile, const fs::path& errFile) {
    // Absolute, as the child changes to folder before the files are opened and it starts.
    const std::string path = fs::absolute(program).string();
    const std::string out = fs::absolute(outFile).string();
    const std::string err = fs::absolute(errFile).string();
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ChildRun run;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return run;
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const bool prepared =
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0 &&
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), flags, 0644) == 0 &&
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), flags, 0644) == 0;
    pid_t child = 0;
    run.started =
        prepared && posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!run.started) return run;
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0) {
        if (errno != EINTR) return run;
    }
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

#endif

}  // namespace quillbrook
