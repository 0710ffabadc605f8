#include "platform/posix/pipe_front_end.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/message_box.h"
#include "platform/pipe_key_parser.h"
#include "platform/posix/signal_watch.h"
#include "platform/posix/write_fully.h"
#include "platform/screen_dump.h"

namespace quillbrook {

namespace {

// How long the reader sleeps on a full queue when the run does not look at it meanwhile; the
// run wakes it earlier whenever it waits for a key.
constexpr auto ROOM_RECHECK = std::chrono::milliseconds(1);

}  // namespace

PipeFrontEnd::PipeFrontEnd(int inputFd, int outputFd, int errorFd)
    : inputFd_(inputFd), outputFd_(outputFd), errorFd_(errorFd) {
    signal_watch::install();
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    reader_ = std::thread([this] { readLoop(); });
}

PipeFrontEnd::~PipeFrontEnd() {
    closeWindow();
    if (stopPipe_[0] >= 0) ::close(stopPipe_[0]);
    if (stopPipe_[1] >= 0) ::close(stopPipe_[1]);
}

void PipeFrontEnd::readLoop() {
    PipeKeyParser parser;
    std::deque<Key> pending;  // parsed, waiting for room
    std::vector<Key> parsed;
    std::string chunk(KEY_BUFFER_CAPACITY, '\0');
    bool atEnd = false;

    while (!stopping_) {
        {
            std::unique_lock lock(mutex_);
            bool pushed = false;
            while (!pending.empty() && keys_.push(pending.front())) {
                pending.pop_front();
                pushed = true;
            }
            if (pushed) keyArrived_.notify_all();
            if (!pending.empty() || (!atEnd && keys_.full())) {
                roomMade_.wait_for(lock, ROOM_RECHECK,
                                   [this] { return stopping_ || !keys_.full(); });
                continue;
            }
            if (atEnd) {
                inputEnded_ = true;
                keyArrived_.notify_all();
                return;
            }
        }

        pollfd watched[3] = {
            {inputFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}, {signal_watch::wakeFd(), POLLIN, 0}};
        if (::poll(watched, 3, -1) < 0) {
            if (errno == EINTR) continue;
            atEnd = true;  // nothing more can be read
            parser.finish(parsed);
        }
        if (watched[1].revents != 0) return;
        if (watched[2].revents != 0) {
            signal_watch::drainWake();
            std::lock_guard lock(mutex_);
            keyArrived_.notify_all();  // an end signal: the run's wait ends at once
        }
        if (!atEnd && watched[0].revents != 0) {
            // Never more bytes than there is room for: each byte gives at most one key, apart
            // from the few bytes of a broken character, which the pending queue takes.
            const std::size_t room = KEY_BUFFER_CAPACITY - keys_.size();
            const ssize_t got = ::read(inputFd_, chunk.data(), room == 0 ? 1 : room);
            if (got > 0) {
                parser.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)), parsed);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The end, or an input that cannot be read (a closed descriptor): no more keys.
                parser.finish(parsed);
                atEnd = true;
            }
        }
        pending.insert(pending.end(), parsed.begin(), parsed.end());
        parsed.clear();
    }
}

bool PipeFrontEnd::inputDrained() const { return inputEnded_ && keys_.empty(); }

void PipeFrontEnd::setWindowTitle(std::string_view) {}

void PipeFrontEnd::showScreen(const ScreenCells& cells, CursorMark) { screen_ = cells; }

bool PipeFrontEnd::endRequested() { return signal_watch::endSignalled() || inputEndTaken_; }

void PipeFrontEnd::waitForKey(int milliseconds) {
    std::unique_lock lock(mutex_);
    roomMade_.notify_all();
    keyArrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] {
        return !keys_.empty() || inputDrained() || signal_watch::endSignalled();
    });
    // The run waits for a key that can never come: only now does the end of the input end
    // the run, so the steps after its last answer still run.
    if (inputDrained()) inputEndTaken_ = true;
}

DialogAnswer PipeFrontEnd::showMessageBox(std::string_view caption, std::string_view text,
                                          DialogKind kind) {
    // One line each: the caption, then every text line (joined by '\n', which is no glyph).
    std::string report = cp437ToUtf8(caption) + "\n";
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        report += cp437ToUtf8(text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    writeFully(errorFd_, report);
    if (kind == DialogKind::Ok) return DialogAnswer::Ok;

    while (true) {
        if (const auto key = keys_.pop()) {
            if (const auto answer = pipedYesNoAnswer(*key)) return *answer;
            continue;
        }
        if (endRequested()) return DialogAnswer::No;
        waitForKey(100);
    }
}

void PipeFrontEnd::closeWindow() {
    if (closed_) return;
    closed_ = true;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        roomMade_.notify_all();
    }
    if (stopPipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(stopPipe_[1], &byte, 1);
    }
    if (reader_.joinable()) reader_.join();
    writeFully(outputFd_, formatScreenDump(screen_));
}

}  // namespace quillbrook
