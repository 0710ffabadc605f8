// The window of the Windows platform: a window class of its own, created and served by a
// thread of its own (the message loop), titled "Untitled" until a title is set, with a client
// area of exactly 640x400 pixels that cannot be resized. Each redraw is composed into an
// off-screen picture from the 8x16 CP437 font and shown with one copy; the cursor mark blinks
// at the system's caret rate. WM_CHAR characters (UTF-16) become keys through the CP437 table,
// the navigation and function keys special keys; the close button, Alt+F4 and Ctrl+Break
// request the end. Message boxes are owned by the window.
//
// Threads: every public method is called from the run's thread; the window's thread only
// pushes into keys() and sets the end request.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quillbrook {

class Win32Window {
  public:
    // Creates the window on a thread of its own and shows it; null when it cannot be made.
    static std::unique_ptr<Win32Window> open();
    ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // The contracts of the Platform methods of the same names.
    void setWindowTitle(std::string_view title);
    void showScreen(const ScreenCells& cells, CursorMark mark);
    KeyBuffer& keyBuffer() { return keys_; }
    bool endRequested() const { return ended_.load(); }
    void waitForKey(int milliseconds);
    DialogAnswer showMessageBox(std::string_view caption, std::string_view text, DialogKind kind);
    void closeWindow();

  private:
    struct Shared;   // what both threads touch, under a lock
    struct Surface;  // the window thread's own: the off-screen picture and the blink

    Win32Window();
    bool start();
    static DWORD WINAPI threadMain(void* self);
    void messageLoop();
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void takeShownState();
    void pushKey(Key key);
    void requestEnd();

    KeyBuffer keys_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> showPosted_{false};
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<Surface> surface_;
    HWND window_ = nullptr;  // set by the window's thread before it reports ready
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;     // event: the window exists (or could not be made)
    HANDLE keyEvent_ = nullptr;  // event: a key arrived or the end was requested
    bool closed_ = false;
};

}  // namespace quillbrook
