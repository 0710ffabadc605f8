// The front end for a terminal (standard input and output both terminals), on ncursesw: the
// 80x25 screen at the top left in colour 7 on colour 0, on the alternate screen, drawn by a
// window thread of its own from the last cells handed to showScreen; the title through the
// xterm title sequence; the cursor mark as the terminal cursor, a blinking underline; keys
// decoded by decodeTerminalCharacter/decodeTerminalKey into keyBuffer (a key that finds it
// full waits for room while the run takes keys, and is lost once it took none for 100 ms;
// the run dropping every waiting key drops these too); message boxes drawn
// over the screen and answered through keyBuffer. The window thread is the only one that calls
// ncurses between open() and closeWindow().
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/message_box.h"
#include "platform/posix/front_end.h"

namespace quillbrook {

class TerminalFrontEnd : public FrontEnd {
  public:
    // Takes over the terminal of standard input and output; null (terminal untouched) when
    // the terminal library cannot drive it. A terminal that the system does not know (or no
    // TERM at all) is driven as a VT100; one that cannot move the cursor (TERM=dumb) is not
    // driven, and *note then holds the line that tells the user so.
    static std::unique_ptr<TerminalFrontEnd> open(std::string* note = nullptr);
    ~TerminalFrontEnd() override;

    void setWindowTitle(std::string_view title) override;
    void showScreen(const ScreenCells& cells, CursorMark mark) override;
    KeyBuffer& keyBuffer() override { return keys_; }
    bool endRequested() override;
    void waitForKey(int milliseconds) override;
    DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                DialogKind kind) override;
    void closeWindow() override;

  private:
    TerminalFrontEnd() = default;
    bool start(const std::string& terminalType);
    void windowLoop();
    void readKeys();
    bool handOverKeys();  // true while keys still wait for room
    void draw();
    void resize();
    void requestEnd();
    void wakeWindow();

    struct Terminal;  // the ncurses screen and the terminal's own strings
    std::unique_ptr<Terminal> terminal_;

    KeyBuffer keys_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> keysHeld_{false};  // keys read wait for room in keys_
    int wakePipe_[2] = {-1, -1};
    std::thread window_;
    bool closed_ = false;

    // What the window shows, handed over by the run's thread; guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable keyArrived_;
    ScreenCells cells_{};
    CursorMark mark_{};
    std::string title_ = "Untitled";
    bool titleChanged_ = true;
    bool changed_ = true;
    bool boxShown_ = false;
    std::string boxCaption_;
    std::string boxText_;
    MessageBoxState box_{};
};

}  // namespace quillbrook
