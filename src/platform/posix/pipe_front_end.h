// The front end for scripts, batch conversion and tests, used when standard input or output is
// not a terminal. It never writes an escape sequence. Keys come from the input as UTF-8
// (PipeKeyParser), read on the run's own thread whenever the run looks at keyBuffer or waits
// for a key: it reads only while keyBuffer has room, and at most as many bytes as there is room
// for, so no key is ever lost and the input is not taken far ahead of the run. The end of the
// input requests the end only once every key read before it has left keyBuffer and the run has
// then waited for a key (waitForKey with the queue empty). Message boxes go to the error output
// and are answered by the next keys of the input; closeWindow writes the last screen to the
// output.
#pragma once

#include <deque>
#include <vector>

#include "platform/pipe_key_parser.h"
#include "platform/posix/front_end.h"

namespace quillbrook {

class PipeFrontEnd : public FrontEnd {
  public:
    // The descriptors stay open and owned by the caller (normally 0, 1 and 2).
    PipeFrontEnd(int inputFd, int outputFd, int errorFd);
    ~PipeFrontEnd() override;

    void setWindowTitle(std::string_view title) override;
    void showScreen(const ScreenCells& cells, CursorMark mark) override;
    KeyBuffer& keyBuffer() override;
    bool endRequested() override;
    void waitForKey(int milliseconds) override;
    DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                DialogKind kind) override;
    void closeWindow() override;

  private:
    // Fills keyBuffer from the keys already parsed and from what the input holds now, without
    // waiting.
    void takeInput();
    // Waits up to milliseconds for the input or a signal's wake, then reads what the input
    // holds (at most the room in keyBuffer). False when nothing was read or ended.
    bool readInput(int milliseconds);
    bool inputDrained() const;

    const int inputFd_;
    const int outputFd_;
    const int errorFd_;
    KeyBuffer keys_;
    ScreenCells screen_{};

    PipeKeyParser parser_;
    std::deque<Key> pending_;  // parsed, waiting for room
    std::vector<Key> parsed_;
    bool atEnd_ = false;          // nothing more can be read
    bool inputEnded_ = false;     // every key of the input is in keys_ or taken
    bool inputEndTaken_ = false;  // the run waited after the input ran dry
    bool closed_ = false;
};

}  // namespace quillbrook
