// The signals of the POSIX front ends. SIGINT, SIGTERM and SIGHUP request the end (the run
// then ends the usual way and closeWindow restores the terminal); SIGWINCH asks for a redraw;
// SIGPIPE is ignored, so a closed output is an error value and not a killed process. Each
// handler also writes a byte into a wake pipe, so the thread of a front end that polls
// wakeFd() notices at once. Other threads may wake that thread the same way.
//
// The terminal front end also arms a crash restore: on SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT the handler writes the bytes that leave the terminal usable, puts back the terminal
// modes, and exits with status 0, using async-signal-safe calls only. Every other signal that
// ends a program by default (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGXFSZ, SIGTRAP, SIGSYS, the real-time signals and the like) restores the terminal the same
// way and then ends the program as that signal does by default.
#pragma once

#include <termios.h>

#include <string_view>

namespace quillbrook::signal_watch {

// Installs the handlers (once per process; later calls do nothing). False when the wake pipe
// cannot be made.
bool install();

// The read end of the wake pipe (non-blocking), or -1 before install().
int wakeFd();

// Makes wakeFd() readable; safe from any thread and from signal handlers.
void wake();

// Empties the wake pipe.
void drainWake();

// True once SIGINT, SIGTERM or SIGHUP arrived.
bool endSignalled();

// True when SIGWINCH arrived since the last call.
bool takeResize();

// Crash signals (and the other ending signals) from now on write restoreBytes (at most 1024
// bytes are kept) to outputFd, set modes on the terminal of modesFd, and end the process: with
// status 0 after a crash, by the signal itself otherwise.
void armCrashRestore(int outputFd, std::string_view restoreBytes, int modesFd,
                     const termios& modes);

// Crash signals and the other ending signals get their default action back.
void disarmCrashRestore();

// For a child that shares this process's memory (vfork) and has every signal blocked: the
// ending signals that the crash restore handles get their default action back, so that no
// handler of ours runs in the child before it becomes another program; an ignored signal stays
// ignored. The end, resize and crash signals are the caller's to reset. System calls only.
void defaultEndingHandlersInChild();

}  // namespace quillbrook::signal_watch
