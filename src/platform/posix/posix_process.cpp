#include "platform/posix/posix_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/cp437.h"
#include "platform/posix/signal_watch.h"

extern char** environ;

namespace quillbrook {

namespace {

// The signals whose handling the program changes (end requests, resize, SIGPIPE ignored, crash
// handlers), and SIGQUIT and SIGCHLD; the child gets them back at their defaults.
constexpr int SIGNALS_TO_RESET[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH,
                                    SIGCHLD, SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT};

// How often the wait looks at the end request, and how long a stopped program may take to end
// before it is killed.
constexpr int STOP_POLL_MS = 20;
constexpr auto STOP_GRACE = std::chrono::seconds(1);

// What the child of vfork needs to become the program, made beforehand: until its execve it
// shares this process's memory and stack, so it only makes system calls.
struct ChildStart {
    const char* path = nullptr;
    char* const* argv = nullptr;
    int errorFd = -1;
    volatile int error = 0;  // the errno of a child that could not become the program
};

// Standard input and output on /dev/null, standard error into the pipe.
bool redirect(const ChildStart& start) {
    for (int fd = 0; fd <= 1; ++fd) {
        ::close(fd);
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0) return false;
        if (opened != fd && (::dup2(opened, fd) < 0 || ::close(opened) != 0)) return false;
    }
    return ::dup2(start.errorFd, 2) >= 0;
}

[[noreturn]] void becomeProgram(ChildStart& start) {
    // Every signal arrives blocked (the parent blocked them all). No handler of ours may run
    // here, in the parent's memory, once they are unblocked; the program gets the changed
    // signals at their defaults and an empty mask, whatever the parent's launcher left.
    signal_watch::defaultEndingHandlersInChild();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : SIGNALS_TO_RESET) ::sigaction(signal, &standard, nullptr);
    if (redirect(start)) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(start.path, start.argv, environ);
    }
    start.error = errno != 0 ? errno : ENOEXEC;
    ::_exit(127);
}

// vfork: no copy of the page tables, and this process waits only until the child has become
// the program. -1 when it could not be started (its exit already waited for).
pid_t startChild(ChildStart& start) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t child = ::vfork();
    if (child == 0) becomeProgram(start);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (child < 0) return -1;
    if (start.error != 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return child;
}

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

namespace {

// The read end of the child's standard error: the first ERROR_OUTPUT_KEPT bytes are kept, the
// rest is read and dropped.
class ErrorOutput {
  public:
    explicit ErrorOutput(int fd) : fd_(fd) {}
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;
    ~ErrorOutput() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Reads what is there now; closes at the end of the stream.
    void take() {
        char bytes[4096];
        while (fd_ >= 0) {
            const ssize_t got = ::read(fd_, bytes, sizeof bytes);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (got <= 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            const std::size_t room = ERROR_OUTPUT_KEPT - kept_.size();
            kept_.append(bytes, std::min(room, static_cast<std::size_t>(got)));
        }
    }

    std::string release() { return std::move(kept_); }

  private:
    int fd_;
    std::string kept_;
};

// waitpid without blocking; true once the child has ended, with its status.
bool reaped(pid_t child, int& status) {
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    // Gone without a status to tell (reaped elsewhere): not a success.
    if (waited < 0) status = W_EXITCODE(127, 0);
    return waited == child || waited < 0;
}

// With SIGCHLD ignored (a launcher may leave it so), the system reaps ended children itself and
// their exit status is lost: the default action keeps it for waitpid.
void keepChildStatuses() {
    struct sigaction current {};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
    if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
}

int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Asks the child to end, and kills it when it has not ended within STOP_GRACE.
int stop(pid_t child) {
    ::kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + STOP_GRACE;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reaped(child, status)) return exitStatusOf(status);
        ::poll(nullptr, 0, 10);
    }
    ::kill(child, SIGKILL);
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return exitStatusOf(status);
}

}  // namespace

ProgramResult runProgramHidden(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::function<bool()>& stopRequested) {
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(cp437ToUtf8(program));
    for (const std::string& argument : arguments) texts.push_back(cp437ToUtf8(argument));
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    keepChildStatuses();
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return {};
    ErrorOutput errors(errorPipe[0]);
    ChildStart start;
    start.path = texts[0].c_str();
    start.argv = argv.data();
    start.errorFd = errorPipe[1];
    const pid_t child = startChild(start);
    ::close(errorPipe[1]);
    if (child < 0) return {};
    ::fcntl(errors.fd(), F_SETFL, ::fcntl(errors.fd(), F_GETFL) | O_NONBLOCK);

    ProgramResult result;
    result.started = true;
    int status = 0;
    // Readable once the child has ended, so that its end is seen at once and not at the next
    // look (where the system has no such descriptor, the looks alone tell).
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    for (;;) {
        if (stopRequested && stopRequested()) {
            result.exitStatus = stop(child);
            result.stopped = true;
            errors.take();
            break;
        }
        pollfd watched[2] = {{errors.open() ? errors.fd() : -1, POLLIN, 0}, {ended, POLLIN, 0}};
        ::poll(watched, 2, STOP_POLL_MS);
        if (errors.open()) errors.take();
        if (reaped(child, status)) {
            // What it wrote before it ended; a descendant that keeps the pipe open is not
            // waited for.
            errors.take();
            result.exitStatus = exitStatusOf(status);
            break;
        }
    }
    if (ended >= 0) ::close(ended);
    result.errorOutput = errors.release();
    return result;
}

}  // namespace quillbrook
