#include "platform/posix/posix_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cp437.h"

extern char** environ;

namespace quillbrook {

namespace {

// The signals whose handling the program changes (end requests, resize, SIGPIPE ignored, crash
// handlers); the child gets them back at their defaults.
constexpr int SIGNALS_TO_RESET[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH,
                                    SIGCHLD, SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT};

class SpawnSetup {
  public:
    SpawnSetup() {
        ok_ = posix_spawn_file_actions_init(&actions_) == 0;
        ok_ = posix_spawnattr_init(&attributes_) == 0 && ok_;
        for (int fd = 0; fd <= 2; ++fd) {
            ok_ =
                posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_RDWR, 0) == 0 && ok_;
        }
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : SIGNALS_TO_RESET) sigaddset(&defaults, signal);
        ok_ = posix_spawnattr_setsigmask(&attributes_, &none) == 0 && ok_;
        ok_ = posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 && ok_;
        ok_ = posix_spawnattr_setflags(&attributes_,
                                       POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
              ok_;
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

}  // namespace

std::string programFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool enterProgramFolder() {
    const std::string folder = programFolder();
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(cp437ToUtf8(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

ProgramResult runProgramHidden(const std::string& program,
                               const std::vector<std::string>& arguments) {
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(cp437ToUtf8(program));
    for (const std::string& argument : arguments) texts.push_back(cp437ToUtf8(argument));
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (!setup.ok()) return {};
    pid_t child = -1;
    if (::posix_spawn(&child, texts[0].c_str(), setup.actions(), setup.attributes(), argv.data(),
                      environ) != 0) {
        return {};
    }
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child) return {true, -1};
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) return {true, 128 + WTERMSIG(status)};
    return {true, -1};
}

}  // namespace quillbrook
