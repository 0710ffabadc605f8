#include "platform/posix/signal_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace quillbrook::signal_watch {

namespace {

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The other signals whose default action ends the program; the end signals are handled apart.
constexpr int ENDING_SIGNALS[] = {SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                  SIGPROF,   SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS,
#ifdef SIGPWR
                                  SIGPWR,
#endif
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
                                  SIGPOLL};
constexpr std::size_t MAX_RESTORE_BYTES = 1024;

int wakePipe[2] = {-1, -1};
std::atomic<bool> crashRestoreArmed{false};
volatile sig_atomic_t endFlag = 0;
std::atomic<bool> resizeFlag{false};

// Set before the crash handlers are installed, read only by them.
char restoreBytes[MAX_RESTORE_BYTES];
std::size_t restoreSize = 0;
int restoreFd = -1;
int restoreModesFd = -1;
termios restoreModes{};

// A stack for the crash handlers, so that a stack overflow can still restore the terminal.
alignas(16) char crashStack[64 * 1024];

void writeWakeByte() {
    const int savedErrno = errno;
    const char byte = 1;
    if (wakePipe[1] >= 0) {
        // A full pipe already wakes the reader; the byte is not needed then.
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void onEndSignal(int) {
    endFlag = 1;
    writeWakeByte();
}

void onResizeSignal(int) {
    resizeFlag.store(true);
    writeWakeByte();
}

void restoreTerminal() {
    std::size_t done = 0;
    while (done < restoreSize) {
        const ssize_t written = ::write(restoreFd, restoreBytes + done, restoreSize - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    ::tcsetattr(restoreModesFd, TCSAFLUSH, &restoreModes);
}

void onCrashSignal(int) {
    restoreTerminal();
    ::_exit(0);
}

// Installed with SA_RESETHAND and SA_NODEFER: the action is the default again and the signal is
// not blocked, so raising it again ends the program as the signal itself would.
void onEndingSignal(int signal) {
    restoreTerminal();
    ::raise(signal);
}

template <typename Visit>
void forEachEndingSignal(Visit visit) {
    for (int signal : ENDING_SIGNALS) visit(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
#endif
}

void setHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

bool makeWakePipe() {
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
        return false;
    }
    return true;
}

}  // namespace

bool install() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        installed = makeWakePipe();
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) setHandler(signal, onEndSignal, SA_RESTART);
        setHandler(SIGWINCH, onResizeSignal, SA_RESTART);
        setHandler(SIGPIPE, SIG_IGN, 0);
        // A mask left by whoever started the program would hold these back for good.
        sigset_t handled;
        sigemptyset(&handled);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&handled, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
    });
    return installed;
}

int wakeFd() { return wakePipe[0]; }

void wake() { writeWakeByte(); }

void drainWake() {
    char bytes[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool endSignalled() { return endFlag != 0; }

bool takeResize() { return resizeFlag.exchange(false); }

void armCrashRestore(int outputFd, std::string_view bytes, int modesFd, const termios& modes) {
    restoreSize = std::min(bytes.size(), MAX_RESTORE_BYTES);
    std::memcpy(restoreBytes, bytes.data(), restoreSize);
    restoreFd = outputFd;
    restoreModesFd = modesFd;
    restoreModes = modes;

    stack_t stack{};
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    ::sigaltstack(&stack, nullptr);
    crashRestoreArmed = true;
    for (int signal : CRASH_SIGNALS) setHandler(signal, onCrashSignal, SA_ONSTACK | SA_RESETHAND);
    forEachEndingSignal([](int signal) {
        // A signal ignored since the start ends nothing (SIGXFSZ ignored makes a write past the
        // file size limit fail instead); it stays ignored.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
        setHandler(signal, onEndingSignal, SA_ONSTACK | SA_RESETHAND | SA_NODEFER);
    });
}

void disarmCrashRestore() {
    for (int signal : CRASH_SIGNALS) setHandler(signal, SIG_DFL, 0);
    forEachEndingSignal([](int signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onEndingSignal)
            setHandler(signal, SIG_DFL, 0);
    });
    crashRestoreArmed = false;
}

void defaultEndingHandlersInChild() {
    // Only the terminal front end arms these; a piped run makes none of these calls.
    if (crashRestoreArmed) {
        forEachEndingSignal([](int signal) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onEndingSignal)
                setHandler(signal, SIG_DFL, 0);
        });
    }
}

}  // namespace quillbrook::signal_watch
