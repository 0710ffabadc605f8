#include "platform/posix/pipe_front_end.h"

#include <errno.h>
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

PipeFrontEnd::PipeFrontEnd(int inputFd, int outputFd, int errorFd)
    : inputFd_(inputFd), outputFd_(outputFd), errorFd_(errorFd) {
    signal_watch::install();
}

PipeFrontEnd::~PipeFrontEnd() { closeWindow(); }

KeyBuffer& PipeFrontEnd::keyBuffer() {
    takeInput();
    return keys_;
}

void PipeFrontEnd::takeInput() {
    for (;;) {
        while (!pending_.empty() && keys_.push(pending_.front())) pending_.pop_front();
        if (!pending_.empty()) return;
        if (atEnd_) {
            inputEnded_ = true;
            return;
        }
        if (keys_.full() || !readInput(0)) return;
    }
}

bool PipeFrontEnd::readInput(int milliseconds) {
    // Once the input has ended only a signal's wake is waited for.
    pollfd watched[2] = {{atEnd_ ? -1 : inputFd_, POLLIN, 0}, {signal_watch::wakeFd(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, milliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
    bool progress = false;
    if (ready < 0) {
        atEnd_ = true;  // nothing more can be read
        parser_.finish(parsed_);
        progress = true;
    } else {
        if (watched[1].revents != 0) signal_watch::drainWake();
        if (!atEnd_ && watched[0].revents != 0) {
            // Never more bytes than there is room for: each byte gives at most one key, apart
            // from the few bytes of a broken character, which the pending queue takes.
            char chunk[KEY_BUFFER_CAPACITY];
            const std::size_t room = KEY_BUFFER_CAPACITY - keys_.size();
            const ssize_t got = ::read(inputFd_, chunk, room == 0 ? 1 : room);
            if (got > 0) {
                parser_.feed(std::string_view(chunk, static_cast<std::size_t>(got)), parsed_);
                progress = true;
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The end, or an input that cannot be read (a closed descriptor): no more keys.
                parser_.finish(parsed_);
                atEnd_ = true;
                progress = true;
            }
        }
    }
    pending_.insert(pending_.end(), parsed_.begin(), parsed_.end());
    parsed_.clear();
    return progress;
}

bool PipeFrontEnd::inputDrained() const { return inputEnded_ && keys_.empty(); }

void PipeFrontEnd::setWindowTitle(std::string_view) {}

void PipeFrontEnd::showScreen(const ScreenCells& cells, CursorMark) { screen_ = cells; }

bool PipeFrontEnd::endRequested() { return signal_watch::endSignalled() || inputEndTaken_; }

void PipeFrontEnd::waitForKey(int milliseconds) {
    takeInput();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (keys_.empty() && !inputDrained() && !signal_watch::endSignalled()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        readInput(static_cast<int>(left.count()));
        takeInput();
    }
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
        if (const auto key = keyBuffer().pop()) {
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
    writeFully(outputFd_, formatScreenDump(screen_));
}

}  // namespace quillbrook
