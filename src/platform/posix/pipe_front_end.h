// The front end for scripts, batch conversion and tests, used when standard input or output is
// not a terminal. It never writes an escape sequence. Keys come from the input as UTF-8
// (PipeKeyParser); a reader thread reads only while keyBuffer has room and waits for room
// otherwise, so no key is ever lost, and it reads at most as many bytes as there is room for,
// so the input is not taken far ahead of the run. The end of the input requests the end only
// once every key read before it has left keyBuffer and the run has then waited for a key
// (waitForKey with the queue empty). Message boxes go to the error output and
// are answered by the next keys of the input; closeWindow writes the last screen to the output.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/posix/front_end.h"

namespace quillbrook {

class PipeFrontEnd : public FrontEnd {
  public:
    // The descriptors stay open and owned by the caller (normally 0, 1 and 2).
    PipeFrontEnd(int inputFd, int outputFd, int errorFd);
    ~PipeFrontEnd() override;

    void setWindowTitle(std::string_view title) override;
    void showScreen(const ScreenCells& cells, CursorMark mark) override;
    KeyBuffer& keyBuffer() override { return keys_; }
    bool endRequested() override;
    void waitForKey(int milliseconds) override;
    DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                DialogKind kind) override;
    void closeWindow() override;

  private:
    void readLoop();
    bool inputDrained() const;

    const int inputFd_;
    const int outputFd_;
    const int errorFd_;
    KeyBuffer keys_;
    ScreenCells screen_{};

    std::mutex mutex_;
    std::condition_variable keyArrived_;      // the reader pushed a key or the input ended
    std::condition_variable roomMade_;        // the run looked at the queue, so there may be room
    std::atomic<bool> inputEnded_{false};     // every key of the input is in keys_ or taken
    std::atomic<bool> inputEndTaken_{false};  // the run waited after the input ran dry
    std::atomic<bool> stopping_{false};
    int stopPipe_[2] = {-1, -1};
    std::thread reader_;
    bool closed_ = false;
};

}  // namespace quillbrook
