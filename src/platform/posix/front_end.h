// The window half of the POSIX platform: what a front end (the terminal, or plain pipes)
// provides of the window operations of Platform. The files and processes are the same for
// both and live beside it in PosixPlatform.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace quillbrook {

class FrontEnd {
  public:
    FrontEnd() = default;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;
    virtual ~FrontEnd() = default;

    // The same contracts as the methods of the same names in Platform.
    virtual void setWindowTitle(std::string_view title) = 0;
    virtual void showScreen(const ScreenCells& cells, CursorMark mark) = 0;
    virtual KeyBuffer& keyBuffer() = 0;
    virtual bool endRequested() = 0;
    virtual void waitForKey(int milliseconds) = 0;
    virtual DialogAnswer showMessageBox(std::string_view caption, std::string_view text,
                                        DialogKind kind) = 0;
    virtual void closeWindow() = 0;
};

}  // namespace quillbrook
