#include "platform/posix/write_fully.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace quillbrook {
namespace {

void noteSignal(int) {}

// Far more than a pipe holds, written while signals keep interrupting the writer: the writes
// come back partial or interrupted, and the rest must follow.
TEST(WriteFully, EveryByteArrivesThoughSignalsInterruptTheWrites) {
    struct sigaction note {};
    struct sigaction before {};
    note.sa_handler = noteSignal;  // no SA_RESTART: a signal cuts a write short
    ASSERT_EQ(::sigaction(SIGUSR1, &note, &before), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string text(1 << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + i / 251);
    std::string received;
    std::thread reader([&] {
        char buffer[1024];
        ssize_t got = 0;
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    std::atomic<bool> done{false};
    const pthread_t writer = ::pthread_self();
    std::thread interrupter([&] {
        while (!done) {
            ::pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    writeFully(fds[1], text);
    done = true;
    interrupter.join();
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
}

TEST(WriteFully, AClosedOutputLosesTheTextAndNothingMore) {
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);  // as the front ends run
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    writeFully(fds[1], "nobody reads this");  // returns instead of retrying for ever
    ::close(fds[1]);
    writeFully(fds[1], "a closed descriptor");
    ::sigaction(SIGPIPE, &before, nullptr);
    SUCCEED();
}

TEST(WriteFully, NothingToWriteWritesNothing) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    writeFully(fds[1], "");
    ::close(fds[1]);
    char byte = 0;
    EXPECT_EQ(::read(fds[0], &byte, 1), 0);
    ::close(fds[0]);
}

}  // namespace
}  // namespace quillbrook
