#include "platform/win32/win32_window.h"

#include "platform/cp437.h"
#include "platform/screen_pixels.h"
#include "platform/win32/cp437_font.h"
#include "platform/win32/wide_text.h"

namespace quillbrook {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"quillbrook.window";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Messages from the run's thread to the window's thread.
constexpr UINT SHOW_MESSAGE = WM_APP + 1;   // new cells or mark
constexpr UINT TITLE_MESSAGE = WM_APP + 2;  // new title
constexpr UINT CLOSE_MESSAGE = WM_APP + 3;  // the program ends

constexpr UINT_PTR BLINK_TIMER = 1;
constexpr UINT STEADY_BLINK_MS = 530;  // when the system names no caret rate
// How long the end of the program waits for the window to be gone.
constexpr DWORD CLOSE_WAIT_MS = 5000;

// The special key of a virtual key, if it is one of them.
std::optional<SpecialKey> specialKeyOf(WPARAM virtualKey) {
    switch (virtualKey) {
        case VK_UP:
            return SpecialKey::Up;
        case VK_DOWN:
            return SpecialKey::Down;
        case VK_LEFT:
            return SpecialKey::Left;
        case VK_RIGHT:
            return SpecialKey::Right;
        case VK_HOME:
            return SpecialKey::Home;
        case VK_END:
            return SpecialKey::End;
        case VK_INSERT:
            return SpecialKey::Insert;
        case VK_DELETE:
            return SpecialKey::Delete;
        case VK_PRIOR:
            return SpecialKey::PageUp;
        case VK_NEXT:
            return SpecialKey::PageDown;
        default:
            if (virtualKey >= VK_F1 && virtualKey <= VK_F24) return SpecialKey::Function;
            return std::nullopt;
    }
}

}  // namespace

struct Win32Window::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    ScreenCells cells{};
    CursorMark mark{};
    std::wstring title = L"Untitled";
};

struct Win32Window::Surface {
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* pixels = nullptr;  // SCREEN_WIDTH x SCREEN_HEIGHT, rows from the top
    ScreenCells cells{};
    CursorMark mark{};
    bool markLit = true;
    UINT blinkMs = STEADY_BLINK_MS;

    bool create() {
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = SCREEN_WIDTH;
        format.bmiHeader.biHeight = -SCREEN_HEIGHT;  // negative: rows from the top
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;  // 0x00RRGGBB per pixel
        format.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) return false;
        memory = CreateCompatibleDC(nullptr);
        if (memory == nullptr) return false;
        previous = SelectObject(memory, bitmap);
        pixels = static_cast<std::uint32_t*>(bits);
        return true;
    }

    ~Surface() {
        if (memory != nullptr) {
            SelectObject(memory, previous);
            DeleteDC(memory);
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
};

Win32Window::Win32Window() : shared_(std::make_unique<Shared>()) {}

std::unique_ptr<Win32Window> Win32Window::open() {
    std::unique_ptr<Win32Window> window(new Win32Window());
    if (!window->start()) return nullptr;
    return window;
}

bool Win32Window::start() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    keyEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (ready_ == nullptr || keyEvent_ == nullptr) return false;
    thread_ = CreateThread(nullptr, 0, &Win32Window::threadMain, this, 0, nullptr);
    if (thread_ == nullptr) return false;
    WaitForSingleObject(ready_, INFINITE);
    if (window_ == nullptr) {
        WaitForSingleObject(thread_, INFINITE);
        return false;
    }
    return true;
}

Win32Window::~Win32Window() {
    closeWindow();
    if (thread_ != nullptr) CloseHandle(thread_);
    if (ready_ != nullptr) CloseHandle(ready_);
    if (keyEvent_ != nullptr) CloseHandle(keyEvent_);
}

DWORD WINAPI Win32Window::threadMain(void* self) {
    static_cast<Win32Window*>(self)->messageLoop();
    return 0;
}

void Win32Window::messageLoop() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Win32Window::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassW(&windowClass);  // fails harmlessly when a window before this one made it

    surface_ = std::make_unique<Surface>();
    const UINT blink = GetCaretBlinkTime();
    if (blink != 0 && blink != INFINITE) surface_->blinkMs = blink;
    RECT frame{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    AdjustWindowRectEx(&frame, WINDOW_STYLE, FALSE, 0);
    std::wstring title;
    AcquireSRWLockShared(&shared_->lock);
    title = shared_->title;
    ReleaseSRWLockShared(&shared_->lock);
    HWND window = nullptr;
    if (surface_->create()) {
        window = CreateWindowExW(0, WINDOW_CLASS, title.c_str(), WINDOW_STYLE, CW_USEDEFAULT,
                                 CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                 nullptr, nullptr, instance, this);
    }
    window_ = window;
    if (window == nullptr) {
        SetEvent(ready_);
        return;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetTimer(window, BLINK_TIMER, surface_->blinkMs, nullptr);
    SetEvent(ready_);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Ctrl+Break ends the program; translated it would also type the code 3.
        if (message.message != WM_KEYDOWN || message.wParam != VK_CANCEL) {
            TranslateMessage(&message);
        }
        DispatchMessageW(&message);
    }
    surface_.reset();
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->handleMessage(window, message, wParam, lParam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR: {
            // One UTF-16 unit at a time: a surrogate half has no CP437 code, so a character
            // beyond the Basic Multilingual Plane gives no key.
            const auto code = unicodeToCp437(static_cast<char32_t>(wParam & 0xFFFF));
            if (code) pushKey(Key::character(*code));
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_CANCEL) {
                requestEnd();
            } else if (const auto name = specialKeyOf(wParam)) {
                pushKey(Key::specialKey(*name));
            }
            return 0;
        case WM_SYSKEYDOWN:
            // F10 and the special keys with Alt held come this way; Alt+F4 and the system
            // menu stay with the default handling.
            if (wParam != VK_F4) {
                if (const auto name = specialKeyOf(wParam)) {
                    pushKey(Key::specialKey(*name));
                    return 0;
                }
            }
            break;
        case WM_SYSCHAR:
            if (wParam != L' ') return 0;  // no menu, so no mnemonic and no beep
            break;
        case WM_CLOSE:
            requestEnd();  // the run ends and closes the window itself
            return 0;
        case WM_ERASEBKGND:
            return 1;  // every pixel is painted anyway; erasing first would flicker
        case WM_PAINT:
            if (!surface_) break;
            paint();
            return 0;
        case WM_TIMER:
            if (wParam == BLINK_TIMER && surface_) {
                surface_->markLit = !surface_->markLit;
                if (surface_->mark.shown) InvalidateRect(window, nullptr, FALSE);
                return 0;
            }
            break;
        case SHOW_MESSAGE:
            if (surface_) takeShownState();
            return 0;
        case TITLE_MESSAGE: {
            std::wstring title;
            AcquireSRWLockShared(&shared_->lock);
            title = shared_->title;
            ReleaseSRWLockShared(&shared_->lock);
            SetWindowTextW(window, title.c_str());
            return 0;
        }
        case CLOSE_MESSAGE:
            // Ending the loop is enough: the window goes with its thread. Destroying it first
            // can take seconds where no window manager answers (Wine on a bare X server).
            PostQuitMessage(0);
            return 0;
        case WM_DESTROY:
            KillTimer(window, BLINK_TIMER);
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Window::takeShownState() {
    showPosted_ = false;
    const CursorMark before = surface_->mark;
    AcquireSRWLockShared(&shared_->lock);
    surface_->cells = shared_->cells;
    surface_->mark = shared_->mark;
    ReleaseSRWLockShared(&shared_->lock);
    if (surface_->mark != before) {
        // A moved or new mark shows at once and blinks from there.
        surface_->markLit = true;
        SetTimer(window_, BLINK_TIMER, surface_->blinkMs, nullptr);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

void Win32Window::paint() {
    PAINTSTRUCT painting;
    HDC target = BeginPaint(window_, &painting);
    paintScreen(surface_->cells, surface_->mark, surface_->markLit, CP437_FONT, surface_->pixels);
    GdiFlush();
    BitBlt(target, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, surface_->memory, 0, 0, SRCCOPY);
    EndPaint(window_, &painting);
}

void Win32Window::pushKey(Key key) {
    if (keys_.push(key)) SetEvent(keyEvent_);  // a key that finds the queue full is lost
}

void Win32Window::requestEnd() {
    ended_ = true;
    SetEvent(keyEvent_);
}

void Win32Window::setWindowTitle(std::string_view title) {
    const std::wstring wide = wideText(title);
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->title = wide;
    ReleaseSRWLockExclusive(&shared_->lock);
    if (!closed_) PostMessageW(window_, TITLE_MESSAGE, 0, 0);
}

void Win32Window::showScreen(const ScreenCells& cells, CursorMark mark) {
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->cells = cells;
    shared_->mark = mark;
    ReleaseSRWLockExclusive(&shared_->lock);
    // One message stands for any number of changes made before the window takes them.
    if (!closed_ && !showPosted_.exchange(true)) PostMessageW(window_, SHOW_MESSAGE, 0, 0);
}

void Win32Window::waitForKey(int milliseconds) {
    if (milliseconds <= 0 || !keys_.empty() || endRequested()) return;
    WaitForSingleObject(keyEvent_, static_cast<DWORD>(milliseconds));
}

DialogAnswer Win32Window::showMessageBox(std::string_view caption, std::string_view text,
                                         DialogKind kind) {
    const UINT type = (kind == DialogKind::YesNo ? MB_YESNO : MB_OK) | MB_SYSTEMMODAL;
    const int answer = MessageBoxW(closed_ ? nullptr : window_, wideLines(text).c_str(),
                                   wideText(caption).c_str(), type);
    if (kind == DialogKind::Ok) return DialogAnswer::Ok;
    // Only No ends; Yes, and whatever else a box may answer (Escape), goes on.
    return answer == IDNO ? DialogAnswer::No : DialogAnswer::Yes;
}

void Win32Window::closeWindow() {
    if (closed_) return;
    closed_ = true;
    PostMessageW(window_, CLOSE_MESSAGE, 0, 0);
    WaitForSingleObject(thread_, CLOSE_WAIT_MS);
}

}  // namespace quillbrook
