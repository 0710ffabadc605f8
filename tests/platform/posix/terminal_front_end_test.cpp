/*
 * Runs the terminal front end in a child process on a pseudo terminal and watches it from outside,
 * as a terminal and its user would. TerminalChild forks the child, types bytes into the terminal,
 * collects what is drawn on a reader thread and reads the lines the child reports through a pipe.
 * A test waits until a known text appears, types or sends a signal, then calls exitStatus and
 * after that compares reports and output. The short sleeps give the child time to take keys before
 * the next event.
 */
#include "platform/posix/terminal_front_end.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillbrook {
namespace {

using namespace std::chrono_literals;

// Runs body in a child on a fresh pseudo terminal of 80x25 (an xterm), collecting all the
// child writes to the terminal and the lines it reports through a pipe.
class TerminalChild {
  public:
    // The pipe is made before the fork so that both processes have it. If it or the fork fails,
    // pid_ stays or becomes -1 and started() is false.
    explicit TerminalChild(const std::function<void(int report)>& body) {
        int reportPipe[2];
        if (::pipe(reportPipe) != 0) return;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        // The child stays in this branch: it runs body and leaves by _exit, so the rest of the
        // test goes on in the parent alone.
        if (pid_ == 0) {
            ::close(reportPipe[0]);
            ::setenv("TERM", "xterm-256color", 1);
            body(reportPipe[1]);
            ::_exit(0);
        }
        ::close(reportPipe[1]);
        // The parent has closed its own copy of the write end by now. With it open, reports()
        // would wait forever for the end of the pipe.
        report_ = reportPipe[0];
        // Started after the fork, so the child does not begin as a copy of a process with this
        // thread running. The thread also keeps the terminal drained, as a child that draws a lot
        // would block once its buffer is full.
        reader_ = std::thread([this] { collect(); });
    }
    // Also covers a test that left early through a failed ASSERT: the child is killed and reaped,
    // and the reader is joined before the descriptor it polls is closed.
    ~TerminalChild() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            exitStatus();
        }
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) ::close(master_);
        if (report_ >= 0) ::close(report_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Bytes written to the master side arrive in the child as typed keys.
    void type(const std::string& bytes) {
        [[maybe_unused]] const ssize_t ignored = ::write(master_, bytes.data(), bytes.size());
    }

    // Waits until the terminal has received text (at most 10 s).
    bool waitForOutput(const std::string& text) {
        // 1000 rounds of 10 ms make the 10 s. The search starts at the beginning of the output, so
        // text that came earlier is found at once.
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (output_.find(text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Returns a copy made under the lock, since the reader thread may still be adding to output_.
    std::string output() {
        std::lock_guard lock(mutex_);
        return output_;
    }

    // Everything the child reported, once it has ended.
    std::string reports() {
        // Reading ends when the last write end of the pipe is closed, which happens when the child
        // ends. Called earlier, this would block until then.
        std::string text;
        char bytes[256];
        ssize_t got;
        while ((got = ::read(report_, bytes, sizeof bytes)) > 0) text.append(bytes, got);
        return text;
    }

    // Waits for the child; -1 unless it exited by itself.
    int exitStatus() {
        // Meant to be called once per child, because waitpid reaps it. A signal may interrupt the
        // wait, which is then simply repeated.
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(pid_, &status, 0);
        } while (waited < 0 && errno == EINTR);
        // Tells the destructor that the process number is no longer ours; killing it later could
        // hit an unrelated process.
        waited_ = true;
        // The terminal reads as ended once the child is gone: all it wrote is in output_ then.
        if (reader_.joinable()) reader_.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Closes the terminal as a terminal window that goes away.
    void hangUp() {
        // The reader must be gone before the master is closed. It notices stop_ within about 50
        // ms, the timeout of its poll.
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        ::close(master_);
        // Keeps the destructor from closing the same number again.
        master_ = -1;
    }

  private:
    void collect() {
        char bytes[4096];
        while (!stop_) {
            pollfd watched{master_, POLLIN, 0};
            // The timeout lets the loop look at stop_ even when the child draws nothing.
            if (::poll(&watched, 1, 50) <= 0) continue;
            const ssize_t got = ::read(master_, bytes, sizeof bytes);
            // On Linux the master gives an error (EIO) once the last process has closed the
            // terminal, so a failed read other than an interrupted one is the normal end.
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                return;
            }
            // Taken after the read, so a test that calls output() does not wait for the child to
            // draw.
            std::lock_guard lock(mutex_);
            output_.append(bytes, static_cast<std::size_t>(got));
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int report_ = -1;
    bool waited_ = false;
    // Atomic because the test's thread sets it while the reader thread polls it.
    std::atomic<bool> stop_{false};
    std::thread reader_;
    // Guards output_, which both threads use.
    std::mutex mutex_;
    std::string output_;
};

// Uses write directly: the child ends by _exit, which would drop lines still held in a stdio
// buffer.
void report(int fd, const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(fd, text.data(), text.size());
}

// Columns count from 1, so "READY" fills columns 1 to 5 of the row. The other cells are zero, and
// the text has to fit into the row.
ScreenCells screenWithText(int row, const std::string& text) {
    ScreenCells cells{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        cellAt(cells, row, 1 + static_cast<int>(i)).code = static_cast<std::uint8_t>(text[i]);
    }
    return cells;
}

// Gives a special key as the number of its name and an ordinary key as its code, so 'a' becomes
// "97".
std::string describe(Key key) {
    if (key.special) return "special " + std::to_string(static_cast<int>(key.name));
    return std::to_string(key.code);
}

// Shows a screen, then reports every key until the end is requested.
void reportKeys(int fd) {
    auto frontEnd = TerminalFrontEnd::open();
    // Status 2 tells a front end that did not open from a test that went wrong later.
    if (!frontEnd) ::_exit(2);
    frontEnd->setWindowTitle("quillbrook.exe");
    // Tests wait for this text before they type, because its arrival shows that the front end has
    // taken over the terminal.
    frontEnd->showScreen(screenWithText(2, "READY"), CursorMark{2, 6, true});
    // Takes what is in the queue first and waits, in short steps of 10, only when it is empty, so
    // an end request is noticed soon.
    while (!frontEnd->endRequested()) {
        if (const auto key = frontEnd->keyBuffer().pop()) {
            report(fd, describe(*key));
        } else {
            frontEnd->waitForKey(10);
        }
    }
    report(fd, "end");
    frontEnd->closeWindow();
}

// Types the byte sequences a terminal sends and checks the keys they become. The pauses keep
// neighbouring entries from running together.
TEST(TerminalFrontEnd, KeysOfARealTerminal) {
    TerminalChild child(reportKeys);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    // A lone Escape needs the pause that tells it from a key sequence.
    for (const char* keys :
         {"a", "\xC3\xA9", "\x7F", "\x08", "\r", "\n", "\t", "\x01", "\x1A", "\x1B[A", "\x1B[D",
          "\x1BOP", "\x1B[24~", "\x1B[3~", "\x1B[H", "\x1B[6~", "\x1B", "\xE2\x82\xAC", "z"}) {
        child.type(keys);
        std::this_thread::sleep_for(60ms);
    }
    // Ctrl+C requests the end instead of arriving as a key, so no "3" is expected in the reports.
    child.type("\x03");
    EXPECT_EQ(child.exitStatus(), 0);
    // UTF-8 e-acute becomes code 130 (0x82), and both 0x7F and 0x08 become 8. F1 and F12 give the
    // same name, Function. The euro sign yields no key, so 122 for "z" follows directly on the 27
    // of Escape.
    const std::string expected =
        "97\n130\n8\n8\n13\n10\n9\n1\n26\n"
        "special " +
        std::to_string(static_cast<int>(SpecialKey::Up)) +
        "\n"
        "special " +
        std::to_string(static_cast<int>(SpecialKey::Left)) +
        "\n"
        "special " +
        std::to_string(static_cast<int>(SpecialKey::Function)) +
        "\n"
        "special " +
        std::to_string(static_cast<int>(SpecialKey::Function)) +
        "\n"
        "special " +
        std::to_string(static_cast<int>(SpecialKey::Delete)) +
        "\n"
        "special " +
        std::to_string(static_cast<int>(SpecialKey::Home)) +
        "\n"
        "special " +
        std::to_string(static_cast<int>(SpecialKey::PageDown)) +
        "\n"
        "27\n122\nend\n";
    EXPECT_EQ(child.reports(), expected);
}

TEST(TerminalFrontEnd, BurstOfKeysIsTakenAsTheRunTakesKeys) {
    TerminalChild child(reportKeys);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    // 41 keys arrive at once, more than the queue of fifteen holds, so the rest must wait until
    // the child makes room.
    child.type(std::string(40, 'k') + "\r");
    // Lets the child take the burst before the end is requested, as its loop stops at the request
    // without emptying the queue.
    std::this_thread::sleep_for(300ms);
    child.type("\x03");
    EXPECT_EQ(child.exitStatus(), 0);
    std::string expected;
    for (int i = 0; i < 40; ++i) expected += "107\n";
    EXPECT_EQ(child.reports(), expected + "13\nend\n");
}

TEST(TerminalFrontEnd, LongBurstIsTakenWhileTheRunKeepsTakingKeys) {
    // The run takes a key every 10 ms: the last of 60 keys waits well beyond 100 ms, and is
    // still taken, because the queue keeps moving.
    TerminalChild child([](int fd) {
        auto frontEnd = TerminalFrontEnd::open();
        if (!frontEnd) ::_exit(2);
        frontEnd->showScreen(screenWithText(1, "READY"), CursorMark{});
        int taken = 0;
        while (!frontEnd->endRequested()) {
            if (frontEnd->keyBuffer().pop()) {
                ++taken;
                std::this_thread::sleep_for(10ms);
            } else {
                frontEnd->waitForKey(10);
            }
        }
        report(fd, std::to_string(taken));
        frontEnd->closeWindow();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    child.type(std::string(60, 'k'));
    // 60 keys at 10 ms take about 600 ms, so the request for the end comes well after the last
    // one.
    std::this_thread::sleep_for(1500ms);
    child.type("\x03");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reports(), "60\n");
}

TEST(TerminalFrontEnd, KeysBeyondAFullQueueAreLost) {
    // This child does not wait for an end request. It takes no key for 800 ms and then compares
    // the queue before and after emptying it.
    TerminalChild child([](int fd) {
        auto frontEnd = TerminalFrontEnd::open();
        if (!frontEnd) ::_exit(2);
        frontEnd->showScreen(screenWithText(1, "READY"), CursorMark{});
        // Busy (as while the assembler runs): the queue fills and stays full.
        std::this_thread::sleep_for(800ms);
        report(fd, std::to_string(frontEnd->keyBuffer().size()));
        frontEnd->keyBuffer().discardAll();
        frontEnd->waitForKey(300);  // none of the five others comes any more
        report(fd, std::to_string(frontEnd->keyBuffer().size()));
        frontEnd->closeWindow();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    child.type(std::string(20, 'k'));
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reports(), "15\n0\n");  // the queue holds fifteen keys
}

TEST(TerminalFrontEnd, DroppingTheQueueDropsTheKeysWaitingForRoomToo) {
    // The same 20 keys as above, but the queue is emptied while the five others are still waiting.
    // The loop below gives up after 500 steps of 2 ms, about a second, if the queue does not fill.
    TerminalChild child([](int fd) {
        auto frontEnd = TerminalFrontEnd::open();
        if (!frontEnd) ::_exit(2);
        frontEnd->showScreen(screenWithText(1, "READY"), CursorMark{});
        // The queue fills while the run takes no key; the five others wait for room.
        for (int i = 0; i < 500 && !frontEnd->keyBuffer().full(); ++i)
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(20ms);   // well within the time a held key waits
        frontEnd->keyBuffer().discardAll();  // as the pause does
        // Gives keys that were still held the chance to move into the emptied queue, so that 0
        // really means they were dropped.
        frontEnd->waitForKey(300);
        report(fd, std::to_string(frontEnd->keyBuffer().size()));
        frontEnd->closeWindow();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    child.type(std::string(20, 'k'));
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reports(), "0\n");
}

TEST(TerminalFrontEnd, TakesAndGivesBackTheTerminal) {
    TerminalChild child(reportKeys);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    child.type("\x03");
    EXPECT_EQ(child.exitStatus(), 0);
    const std::string output = child.output();
    // These sequences switch to the alternate screen and back, so the user's own screen must be
    // left before the first text and returned after it.
    const std::size_t alternate = output.find("\x1B[?1049h");
    const std::size_t ready = output.find("READY");
    // Searches from the end, as it is the last switch that decides how the terminal is left.
    const std::size_t back = output.rfind("\x1B[?1049l");
    EXPECT_NE(alternate, std::string::npos);
    EXPECT_LT(alternate, ready);
    // npos is the largest size_t, so the comparison with ready would also pass if the sequence
    // were missing.
    EXPECT_NE(back, std::string::npos);
    EXPECT_LT(ready, back);
    EXPECT_NE(output.find("\x1B]0;quillbrook.exe\a"), std::string::npos);
    EXPECT_NE(output.find("\x1B[3 q"), std::string::npos);   // blinking underline cursor
    EXPECT_NE(output.rfind("\x1B[0 q"), std::string::npos);  // the terminal's own again
    EXPECT_GT(output.rfind("\x1B[0 q"), ready);
}

TEST(TerminalFrontEnd, EndSignalsRequestTheEnd) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TerminalChild child(reportKeys);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForOutput("READY"));
        // One key before the signal shows that the child was reading normally; 'q' is reported as
        // 113.
        child.type("q");
        std::this_thread::sleep_for(100ms);
        ::kill(child.pid(), signal);
        EXPECT_EQ(child.exitStatus(), 0) << "signal " << signal;
        EXPECT_EQ(child.reports(), "113\nend\n") << "signal " << signal;
        // A signal must lead through the ordinary end, which gives the terminal back.
        EXPECT_NE(child.output().rfind("\x1B[?1049l"), std::string::npos) << "signal " << signal;
    }
}

TEST(TerminalFrontEnd, ClosedTerminalRequestsTheEnd) {
    TerminalChild child([](int fd) {
        ::signal(SIGHUP, SIG_IGN);  // only the closed input tells
        reportKeys(fd);
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    // Closing the master makes the child's terminal read as ended, and no key or signal handler is
    // needed for it to stop.
    child.hangUp();
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reports(), "end\n");
}

TEST(TerminalFrontEnd, CrashGivesBackTheTerminal) {
    TerminalChild child([](int) {
        auto frontEnd = TerminalFrontEnd::open();
        if (!frontEnd) ::_exit(2);
        frontEnd->showScreen(screenWithText(1, "READY"), CursorMark{1, 6, true});
        std::this_thread::sleep_for(300ms);
        ::raise(SIGSEGV);
        ::_exit(3);
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("READY"));
    // A death by the signal would give -1, and 3 would mean that raise() returned. With 0 the
    // crash was caught and the process ended after giving the terminal back.
    EXPECT_EQ(child.exitStatus(), 0);
    const std::string output = child.output();
    EXPECT_GT(output.rfind("\x1B[?1049l"), output.find("READY"));
    EXPECT_GT(output.rfind("\x1B[0 q"), output.find("READY"));
}

TEST(TerminalFrontEnd, MessageBoxOverTheScreen) {
    struct Row {
        std::vector<std::string> keys;
        DialogKind kind;
        std::string answer;
    };
    // Enter takes the selected button, which is Yes at first. Tab or Right moves to No and Left
    // goes back, while "x" and Up change nothing. Letters answer directly, in either case.
    const std::vector<Row> rows = {
        {{"y"}, DialogKind::YesNo, "Yes"},
        {{"\r"}, DialogKind::YesNo, "Yes"},
        {{"N"}, DialogKind::YesNo, "No"},
        {{"\t", "\r"}, DialogKind::YesNo, "No"},
        {{"\x1B[C", "\r"}, DialogKind::YesNo, "No"},
        {{"\x1B[C", "\x1B[D", "\r"}, DialogKind::YesNo, "Yes"},
        {{"x", "\x1B[A", "\r"}, DialogKind::YesNo, "Yes"},
        {{"\r"}, DialogKind::Ok, "OK"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.keys));
        // Capturing row by reference is enough, as body runs inside the constructor, in a child
        // with its own copy of the memory.
        TerminalChild child([&row](int fd) {
            auto frontEnd = TerminalFrontEnd::open();
            if (!frontEnd) ::_exit(2);
            ScreenCells cells = screenWithText(1, "READY");
            // Puts a word in columns 36 to 41 of row 12, near the middle of the 80x25 screen,
            // where the box will cover it.
            for (int i = 0; i < 6; ++i) cellAt(cells, 12, 36 + i).code = "BEHIND"[i];
            frontEnd->showScreen(cells, CursorMark{1, 6, true});
            const DialogAnswer answer = frontEnd->showMessageBox(
                "Unhandled Error #63", "Bad record number\nContinue?", row.kind);
            report(fd, answer == DialogAnswer::Yes  ? "Yes"
                       : answer == DialogAnswer::No ? "No"
                                                    : "OK");
            // Leaves time for the screen without the box to be drawn before the window closes.
            std::this_thread::sleep_for(200ms);
            frontEnd->closeWindow();
        });
        ASSERT_TRUE(child.started());
        // Waits for the title, so the keys are typed when the box is there to take them.
        ASSERT_TRUE(child.waitForOutput("Unhandled Error #63"));
        for (const std::string& key : row.keys) {
            child.type(key);
            std::this_thread::sleep_for(60ms);
        }
        EXPECT_EQ(child.exitStatus(), 0);
        EXPECT_EQ(child.reports(), row.answer + "\n");
        // The screen below comes back when the box goes.
        const std::string output = child.output();
        // The last "BEHIND" has to come after the title, which means that the word was drawn again
        // once the box had gone.
        EXPECT_GT(output.rfind("BEHIND"), output.find("Unhandled Error #63"));
    }
}

}  // namespace
}  // namespace quillbrook
