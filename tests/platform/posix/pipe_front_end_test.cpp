/*
 * Runs PipeFrontEnd on real descriptors, mostly a pipe for the input and files for output and
 * errors. The front end reads in the background and fills a bounded key queue, which the tests
 * empty in the role of the run. An end of input becomes an end request only once the queue is
 * empty and the run has waited, so the tests call waitForKey to get there. Message boxes go to the
 * errors, while the screen goes to the output only on closing.
 */
#include "platform/posix/pipe_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen_dump.h"
#include "temp_folder.h"

namespace quillbrook {
namespace {

// A pipe front end on a real pipe for its input and real files for its output and errors.
class PipedRun {
  public:
    PipedRun() {
        if (::pipe2(input_, O_CLOEXEC) != 0) input_[0] = input_[1] = -1;
        output_ = ::open((folder_ / "out").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        errors_ = ::open((folder_ / "err").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        frontEnd_ = std::make_unique<PipeFrontEnd>(input_[0], output_, errors_);
    }
    ~PipedRun() {
        // The front end goes first, as it reads in the background from a descriptor that is closed
        // below.
        frontEnd_.reset();
        for (int fd : {input_[0], input_[1], output_, errors_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    PipeFrontEnd& frontEnd() { return *frontEnd_; }
    void type(const std::string& bytes) {
        ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void endInput() {
        ::close(input_[1]);
        // Keeps the destructor from closing the number again, when it may belong to another file.
        input_[1] = -1;
    }
    int unreadBytes() const {
        int count = -1;
        ::ioctl(input_[0], FIONREAD, &count);
        return count;
    }
    // Waits (as the run does) until the queue holds count keys; false if that never happens.
    bool waitForKeys(std::size_t count) {
        // Only sleeps, for about five seconds at most, and leaves waitForKey alone, since a wait
        // with an empty queue can count as the wait for the end. More keys than count give false
        // too.
        for (int i = 0; i < 500 && frontEnd_->keyBuffer().size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return frontEnd_->keyBuffer().size() == count;
    }
    // Takes keys the way the run does until the end is requested.
    std::vector<int> takeAllKeys() {
        std::vector<int> codes;
        // idle counts only the rounds that found no key, so a long input cannot use up the limit,
        // which stops a test whose end never comes.
        for (int idle = 0; idle < 500 && !frontEnd_->endRequested();) {
            if (const auto key = frontEnd_->keyBuffer().pop()) {
                codes.push_back(key->code);
            } else {
                frontEnd_->waitForKey(10);
                ++idle;
            }
        }
        return codes;
    }
    std::string output() const { return readTextFile(folder_ / "out"); }
    std::string errors() const { return readTextFile(folder_ / "err"); }

  private:
    // Declared first, so that the folder exists before the constructor opens files in it and
    // outlives the other members.
    TempFolder folder_;
    int input_[2] = {-1, -1};
    int output_ = -1;
    int errors_ = -1;
    std::unique_ptr<PipeFrontEnd> frontEnd_;
};

TEST(PipeFrontEnd, EveryKeyArrivesInOrder) {
    PipedRun run;
    std::string input;
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        input += c;
        expected.push_back(c);
        if (i % 7 == 0) {
            input += "\r\n";
            expected.push_back(13);
        }
    }
    input += "\xC3\xA9\r";
    expected.push_back(0x82);
    expected.push_back(13);
    // Reading pauses while the queue is full, so the writing has a thread of its own and may wait
    // without holding up the taking of keys.
    std::thread writer([&] {
        run.type(input);
        run.endInput();
    });
    const std::vector<int> codes = run.takeAllKeys();
    writer.join();
    EXPECT_EQ(codes, expected);
    EXPECT_TRUE(run.frontEnd().endRequested());
}

TEST(PipeFrontEnd, ReadsOnlyWhileTheQueueHasRoom) {
    PipedRun run;
    run.type(std::string(40, 'x'));
    // The queue holds fifteen keys.
    ASSERT_TRUE(run.waitForKeys(15));
    // One byte per key: 40 minus the 15 queued leaves 25 in the pipe, and the five keys taken
    // below let five more in, leaving 20.
    EXPECT_EQ(run.unreadBytes(), 25);
    for (int i = 0; i < 5; ++i) run.frontEnd().keyBuffer().pop();
    ASSERT_TRUE(run.waitForKeys(15));
    EXPECT_EQ(run.unreadBytes(), 20);
}

TEST(PipeFrontEnd, EndOfInputCountsOnceTheRunWaitsWithAnEmptyQueue) {
    PipedRun run;
    run.type("ab");
    run.endInput();
    ASSERT_TRUE(run.waitForKeys(3));  // the end of input after "ab" gives an Enter
    PipeFrontEnd& frontEnd = run.frontEnd();
    EXPECT_FALSE(frontEnd.endRequested());
    EXPECT_EQ(frontEnd.keyBuffer().pop()->code, 'a');
    EXPECT_FALSE(frontEnd.endRequested());
    frontEnd.waitForKey(0);  // a key still waits: this wait is no wait for the end
    EXPECT_FALSE(frontEnd.endRequested());
    EXPECT_EQ(frontEnd.keyBuffer().pop()->code, 'b');
    EXPECT_EQ(frontEnd.keyBuffer().pop()->code, 13);
    EXPECT_FALSE(frontEnd.endRequested());  // the run has not waited since
    for (int i = 0; i < 500 && !frontEnd.endRequested(); ++i) frontEnd.waitForKey(10);
    EXPECT_TRUE(frontEnd.endRequested());
}

TEST(PipeFrontEnd, ClosedInputIsAnEndedInput) {
    TempFolder folder;
    const int output = ::open((folder / "out").c_str(), O_CREAT | O_RDWR, 0644);
    constexpr int CLOSED = 999;
    // Makes sure that the number is not open in this process, or the test would read from some
    // other file.
    ASSERT_EQ(::fcntl(CLOSED, F_GETFD), -1);
    {
        PipeFrontEnd frontEnd(CLOSED, output, output);
        for (int i = 0; i < 500 && !frontEnd.endRequested(); ++i) frontEnd.waitForKey(10);
        EXPECT_TRUE(frontEnd.endRequested());
    }
    ::close(output);
}

// Keys before the answer are dropped and keys after it stay queued: in x, blank, q, Escape, 1, y,
// 0 the y answers and the 0 is left. The input abc gives Yes through the Enter that its end adds;
// an empty input has no key at all and gives No.
TEST(PipeFrontEnd, YesNoBoxTakesTheNextAnsweringKey) {
    struct Row {
        std::string input;
        bool endInput;
        DialogAnswer answer;
        std::vector<int> keysLeft;
    };
    // An input that ends without a line end ends with an Enter (13).
    const std::vector<Row> rows = {
        {"y", false, DialogAnswer::Yes, {13}},
        {"Y", false, DialogAnswer::Yes, {13}},
        {"\n", false, DialogAnswer::Yes, {}},
        {"\r\n1", true, DialogAnswer::Yes, {'1', 13}},
        {"n", false, DialogAnswer::No, {13}},
        {"N", false, DialogAnswer::No, {13}},
        {"x q\x1B"
         "1y0",
         true,
         DialogAnswer::Yes,
         {'0', 13}},
        {"abc", true, DialogAnswer::Yes, {}},
        {"abc\n", true, DialogAnswer::Yes, {}},
        {"abc\nq", true, DialogAnswer::Yes, {'q', 13}},
        {"", true, DialogAnswer::No, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.input));
        PipedRun run;
        run.type(row.input);
        // Rows with endInput false show that the answer comes while the input is still open. The
        // end sent after the answer adds the 13 in keysLeft, unless the input closed its last line
        // itself.
        if (row.endInput) run.endInput();
        const DialogAnswer answer = run.frontEnd().showMessageBox(
            "Unhandled Error #63", "Line: 12 (in main module)\nBad record number\nContinue?",
            DialogKind::YesNo);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(run.errors(),
                  "Unhandled Error #63\nLine: 12 (in main module)\nBad record number\n"
                  "Continue?\n");
        if (!row.endInput) run.endInput();
        EXPECT_EQ(run.takeAllKeys(), row.keysLeft);
    }
}

TEST(PipeFrontEnd, OkBoxNeedsNoKey) {
    PipedRun run;
    run.type("y");
    run.endInput();
    // The box returns without touching the queue, so the y typed before it is still there for the
    // run.
    EXPECT_EQ(run.frontEnd().showMessageBox("Critical Error #16", "Out of memory", DialogKind::Ok),
              DialogAnswer::Ok);
    EXPECT_EQ(run.errors(), "Critical Error #16\nOut of memory\n");
    EXPECT_EQ(run.takeAllKeys(), (std::vector<int>{'y', 13}));
}

TEST(PipeFrontEnd, CloseWritesTheLastScreenAndNothingElse) {
    PipedRun run;
    ScreenCells cells{};
    const std::string first = "Source file: game.asm";
    for (std::size_t i = 0; i < first.size(); ++i) {
        cellAt(cells, 3, 1 + static_cast<int>(i)).code = static_cast<std::uint8_t>(first[i]);
    }
    cellAt(cells, 4, 1).code = 0x01;
    run.frontEnd().setWindowTitle("quillbrook.exe");
    run.frontEnd().showScreen(ScreenCells{}, CursorMark{1, 1, true});
    run.frontEnd().showScreen(cells, CursorMark{3, 22, true});
    EXPECT_EQ(run.output(), "");  // nothing before the end
    run.frontEnd().closeWindow();
    run.frontEnd().closeWindow();  // once only
    // Rows 1 and 2 are empty lines, code 0x01 comes out as U+263A, and the empty rows after row 4
    // are left out. Neither the title nor the cursor leaves a trace.
    EXPECT_EQ(run.output(), "\n\nSource file: game.asm\n\u263A\n");
    EXPECT_EQ(run.errors(), "");
}

// The signals are process-wide, so each case runs in a child of its own.
TEST(PipeFrontEnd, EndSignalsRequestTheEnd) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int input[2];
            // The child reports by its exit code: 2 for no pipe, 3 for an end requested too early,
            // 1 for none after the signal. _exit skips the exit handlers inherited from the
            // parent.
            if (::pipe(input) != 0) ::_exit(2);
            const int null = ::open("/dev/null", O_RDWR);
            // The child keeps the write end of the pipe open, so the end request cannot come from
            // the input.
            PipeFrontEnd frontEnd(input[0], null, null);
            if (frontEnd.endRequested()) ::_exit(3);
            ::raise(signal);
            frontEnd.waitForKey(10000);  // returns at once: the end is requested
            ::_exit(frontEnd.endRequested() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by the signal, instead of catching it, fails here.
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << signal;
    }
}

}  // namespace
}  // namespace quillbrook
