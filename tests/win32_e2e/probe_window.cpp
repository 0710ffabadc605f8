// A small window that the window tests' own pieces are checked against (finding the window,
// typing, reading the screen back, answering a message box), independent of quillbrook.exe:
// 80x25 cells of the generated CP437 font in 0xAAAAAA on black, 640x400 pixels. Row 1 says it
// is ready, rows 3 to 10 show all 256 codes, row 13 what is typed (with the blinking cursor
// mark after it), Enter asks a Yes/No question and row 15 shows the answer.
//
//   probe_window.exe [TITLE]
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/win32/cp437_font.h"

namespace {

constexpr int COLUMNS = 80, ROWS = 25, WIDTH = 640, HEIGHT = 400;
constexpr UINT_PTR BLINK_TIMER = 1;

// The screen as CP437 codes, counted from 0: cells[12] is the typing row, row 13 on the screen.
// Handlers change these cells and ask for a repaint; paint turns them into pixels.
unsigned char cells[ROWS][COLUMNS];
// One CP437 byte for each character, so its size is also the column of the cursor mark.
std::string typed;
bool markShown = true;

// Replaces the whole row, so nothing of a longer earlier text stays behind. Text past column 80 is
// dropped.
void putText(int row, const std::string& text) {
    std::memset(cells[row], ' ', COLUMNS);
    for (std::size_t i = 0; i < text.size() && i < COLUMNS; ++i) {
        cells[row][i] = static_cast<unsigned char>(text[i]);
    }
}

// Draws the full screen each time. The buffer is static because its 640 * 400 * 4 = 1,024,000
// bytes would nearly fill the usual 1 MB stack.
void paint(HWND window) {
    static std::uint32_t pixels[HEIGHT][WIDTH];
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            for (int line = 0; line < 16; ++line) {
                unsigned bits = quillbrook::CP437_FONT[cells[row][column]][line];
                // The cursor mark is a solid line near the foot of the cell just after the typed
                // text.
                if (line == 14 && markShown && row == 12 &&
                    column == static_cast<int>(typed.size())) {
                    bits = 0xFF;
                }
                for (int pixel = 0; pixel < 8; ++pixel) {
                    // The highest bit of a font byte is the leftmost pixel.
                    pixels[row * 16 + line][column * 8 + pixel] =
                        bits & (0x80u >> pixel) ? 0xAAAAAA : 0;
                }
            }
        }
    }
    PAINTSTRUCT paintStruct;
    HDC dc = BeginPaint(window, &paintStruct);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = WIDTH;
    // A negative height marks the rows as running from top to bottom; with a positive one the
    // picture would be upside down.
    info.bmiHeader.biHeight = -HEIGHT;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, WIDTH, HEIGHT, 0, 0, 0, HEIGHT, pixels, &info, DIB_RGB_COLORS);
    EndPaint(window, &paintStruct);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paint(window);
            return 0;
        case WM_TIMER:
            markShown = !markShown;
            // No erasing is needed, since paint covers the whole client area; erasing first could
            // flicker.
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_CHAR: {
            const char32_t character = static_cast<char32_t>(wParam);
            if (character == 13) {
                // The call returns only once the box is answered. The box runs its own message
                // loop, so the window behind it goes on painting and blinking. The typed text is
                // kept.
                const int answer = MessageBoxW(window, L"First line\nSecond line",
                                               L"Probe Question", MB_YESNO | MB_SYSTEMMODAL);
                putText(14, answer == IDYES  ? "Answer: Yes"
                            : answer == IDNO ? "Answer: No"
                                             : "Answer: other");
            } else if (character == 8) {
                if (!typed.empty()) typed.pop_back();
            } else if (auto code = quillbrook::unicodeToCp437(character);
                       code && typed.size() < 79) {
                typed += static_cast<char>(*code);
            }
            putText(12, typed);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const wchar_t* title = argc > 1 ? argv[1] : L"probe_window.exe";

    std::memset(cells, ' ', sizeof cells);
    putText(0, "Probe ready");
    // Writes 32 codes to a row, starting at cells[2]: code 65 lands in cells[4], column 1.
    for (int code = 0; code < 256; ++code)
        cells[2 + code / 32][code % 32] = static_cast<unsigned char>(code);
    putText(12, "");

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"QuillbrookProbeWindow";
    RegisterClassW(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame = {0, 0, WIDTH, HEIGHT};
    // Widens the frame by the borders and caption, so that the client area itself measures
    // 640x400.
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowW(windowClass.lpszClassName, title, style, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    SetTimer(window, BLINK_TIMER, 500, nullptr);
    MSG message;
    // Ends on 0, which follows PostQuitMessage, and on -1, which reports an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // title may point into argv, so the block is released only after the window has been created
    // with it.
    LocalFree(argv);
    return 0;
}
