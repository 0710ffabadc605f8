#include "platform/posix/terminal_front_end.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/cp437.h"
#include "platform/posix/curses_keys.h"
#include "platform/posix/signal_watch.h"
#include "platform/posix/write_fully.h"
#include "platform/screen_dump.h"
#include "platform/terminal_key_decoder.h"

// term.h defines macros named after terminfo capabilities that collide with ordinary names.
#undef lines
#undef columns

namespace quillbrook {

namespace {

// Long enough for a terminal (or ssh) to deliver the rest of a key sequence, short enough that
// a lone Escape is taken at once.
constexpr int ESCAPE_DELAY_MS = 25;
constexpr short TEXT_PAIR = 1;
constexpr const char* CURSOR_BLINKING_UNDERLINE = "\x1b[3 q";
constexpr const char* CURSOR_DEFAULT_SHAPE = "\x1b[0 q";
constexpr const char* TITLE_PUSH = "\x1b[22;0t";
constexpr const char* TITLE_POP = "\x1b[23;0t";
// A key that finds the queue full waits for room while the run keeps taking keys, and is lost
// once the run has taken none for this long (counted from the key's arrival at the earliest):
// keys that a terminal delivers in one burst (a paste, a script typing a whole line) are taken
// as the run takes them, while keys typed when the run takes none are lost as on every window.
constexpr auto BURST_GRACE = std::chrono::milliseconds(100);
constexpr int HELD_KEY_RETRY_MS = 1;
// Rounds in a row in which the input reported data but gave none: the terminal is gone.
constexpr int EMPTY_READS_AT_HANG_UP = 3;
// What a terminal that the system does not know is driven as: every terminal of today
// understands it, and ncurses ships its description.
constexpr const char* FALLBACK_TERMINAL = "vt100";

// A terminfo string without its padding marks, or empty where the terminal lacks it.
std::string capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string text;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        text += *p;
    }
    return text;
}

// Terminals of the xterm family take the title sequence and the cursor shapes; terminfo lists
// the title only for some of them.
bool xtermLike() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) return false;
    for (const char* family : {"xterm", "screen", "tmux", "rxvt", "alacritty", "kitty", "foot",
                               "vte", "gnome", "konsole", "st-", "wezterm", "contour"}) {
        if (std::strncmp(term, family, std::strlen(family)) == 0) return true;
    }
    return false;
}

// The characters of the screen need a UTF-8 locale; a terminal of today takes UTF-8 even when
// the environment names no locale.
void chooseUtf8Locale() {
    setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "en_US.UTF-8");
}

// The first screen row that a terminal of rows rows (fewer than 25) shows: the top of the
// screen, unless the cursor's row (the prompt being answered, the pause line) would be out of
// sight; then the rows that end with the cursor's row.
int viewTop(int cursorRow, int rows) {
    if (rows >= SCREEN_ROWS || cursorRow <= rows) return 1;
    return std::min(cursorRow, SCREEN_ROWS) - rows + 1;
}

// The same for a message box, which stands in the middle of the screen: the middle rows, so
// that its caption and its buttons are in sight together.
int boxViewTop(int rows) { return rows >= SCREEN_ROWS ? 1 : 1 + (SCREEN_ROWS - rows) / 2; }

// The lines typed before the program took the terminal, which its line editing still holds,
// with each Enter as it was typed: that editing turned the CR of Enter into a line feed, which
// the program would take for Ctrl+J.
std::string takeTypedAhead(const termios& modes) {
    std::string bytes;
    if ((modes.c_lflag & ICANON) == 0 || (modes.c_iflag & ICRNL) == 0) return bytes;
    int waiting = 0;  // the bytes of whole lines only, so that reading them never blocks
    if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0) return bytes;
    bytes.resize(static_cast<std::size_t>(waiting));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t count = ::read(STDIN_FILENO, bytes.data() + got, bytes.size() - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    for (char& byte : bytes) {
        if (byte == '\n') byte = '\r';
    }
    return bytes;
}

}  // namespace

struct TerminalFrontEnd::Terminal {
    SCREEN* screen = nullptr;
    termios savedModes{};
    bool titled = false;  // the terminal takes the title sequence
    std::string titleStart;
    std::string titleEnd;
    bool shapedCursor = false;     // the terminal takes the cursor shape sequence
    bool alternateScreen = false;  // the screen goes when the program ends
    bool cursorShown = false;      // window thread only
    int emptyReads = 0;            // window thread only
    struct ArrivingKey {
        Key key;
        std::chrono::steady_clock::time_point arrival;
        std::uint32_t discards;  // keys_.discards() when it was read
    };
    std::string typedAhead;            // typed before the start, for the window thread's first keys
    std::deque<ArrivingKey> arriving;  // window thread only: read, not yet in keys_
    std::chrono::steady_clock::time_point lastPush{};  // window thread only
};

// Whether the terminal named type is described on this system, and whether it can move the
// cursor; the description is dropped again.
struct TerminalDescription {
    bool known = false;
    bool movesCursor = false;
};
TerminalDescription describe(const char* type) {
    int status = 0;
    if (setupterm(const_cast<char*>(type), STDOUT_FILENO, &status) != OK) return {};
    TerminalDescription description{true, !capability("cup").empty()};
    del_curterm(cur_term);  // also makes it no longer the current one
    return description;
}

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::open(std::string* note) {
    const char* named = std::getenv("TERM");
    std::string type = named != nullptr ? named : "";
    TerminalDescription description;
    if (!type.empty()) description = describe(type.c_str());
    if (!description.known) {
        type = FALLBACK_TERMINAL;
        description = describe(type.c_str());
        if (!description.known) return nullptr;
    }
    if (!description.movesCursor) {
        if (note != nullptr) {
            *note = "quillbrook: the terminal (TERM=" + type +
                    ") cannot move the cursor; the answers are read as lines and the screen "
                    "is written when the run ends.\n";
        }
        return nullptr;
    }
    std::unique_ptr<TerminalFrontEnd> frontEnd(new TerminalFrontEnd());
    if (!frontEnd->start(type)) return nullptr;
    return frontEnd;
}

bool TerminalFrontEnd::start(const std::string& terminalType) {
    signal_watch::install();
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    chooseUtf8Locale();

    terminal_ = std::make_unique<Terminal>();
    Terminal& t = *terminal_;
    if (::tcgetattr(STDIN_FILENO, &t.savedModes) != 0) return false;
    t.typedAhead = takeTypedAhead(t.savedModes);
    // The VT100 description asks for delays that no terminal of today needs.
    ::setenv("NCURSES_NO_PADDING", "1", 0);
    t.screen = newterm(terminalType.c_str(), stdout, stdin);
    if (t.screen == nullptr) return false;
    set_term(t.screen);
    raw();  // Ctrl+C, Ctrl+Z, Ctrl+S arrive as keys, not as signals or flow control
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(ESCAPE_DELAY_MS);
    defineExtraCursesKeys();
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    curs_set(0);
    if (has_colors()) {
        start_color();
        init_pair(TEXT_PAIR, COLOR_WHITE, COLOR_BLACK);
    }

    const bool xterm = xtermLike();
    if (tigetflag(const_cast<char*>("hs")) > 0 && !capability("tsl").empty()) {
        t.titled = true;
        t.titleStart = capability("tsl");
        t.titleEnd = capability("fsl");
    } else if (xterm) {
        t.titled = true;
        t.titleStart = "\x1b]0;";
        t.titleEnd = "\a";
    }
    t.shapedCursor = xterm || !capability("Ss").empty();
    if (xterm) writeFully(STDOUT_FILENO, TITLE_PUSH);

    t.alternateScreen = !capability("smcup").empty();
    std::string restore = capability("sgr0") + capability("cnorm") + capability("rmcup");
    if (t.shapedCursor) restore += CURSOR_DEFAULT_SHAPE;
    if (xterm) restore += TITLE_POP;
    signal_watch::armCrashRestore(STDOUT_FILENO, restore, STDIN_FILENO, t.savedModes);

    window_ = std::thread([this] { windowLoop(); });
    return true;
}

TerminalFrontEnd::~TerminalFrontEnd() {
    closeWindow();
    if (wakePipe_[0] >= 0) ::close(wakePipe_[0]);
    if (wakePipe_[1] >= 0) ::close(wakePipe_[1]);
}

void TerminalFrontEnd::wakeWindow() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakePipe_[1], &byte, 1);
}

void TerminalFrontEnd::requestEnd() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    keyArrived_.notify_all();
}

void TerminalFrontEnd::windowLoop() {
    // What was typed before the start comes first, decoded as the terminal's own keys.
    std::string_view ahead = terminal_->typedAhead;
    while (!ahead.empty()) {
        // The sequence of a cursor or function key (ESC [ ... final, ESC O x) is no character:
        // dropped, as the keys that a running program ignores.
        if (ahead.size() > 2 && ahead[0] == '\x1b' && (ahead[1] == '[' || ahead[1] == 'O')) {
            std::size_t end = 2;
            if (ahead[1] == '[') {
                while (end < ahead.size() && (ahead[end] < 0x40 || ahead[end] > 0x7E)) ++end;
            }
            ahead.remove_prefix(std::min(end + 1, ahead.size()));
            continue;
        }
        const Utf8Step step = decodeUtf8(ahead);
        const bool complete = step.status == Utf8Step::Status::Complete;
        ahead.remove_prefix(complete ? step.length : 1);
        if (!complete) continue;
        const TerminalEvent event = decodeTerminalCharacter(step.character);
        if (event.kind == TerminalEvent::Kind::KeyPress) {
            terminal_->arriving.push_back(
                {event.key, std::chrono::steady_clock::now(), keys_.discards()});
        } else if (event.kind == TerminalEvent::Kind::EndRequest) {
            requestEnd();
        }
    }
    terminal_->typedAhead.clear();

    bool inputOpen = true;
    while (!stopping_) {
        if (signal_watch::takeResize()) resize();
        draw();

        const bool keysHeld = handOverKeys();

        pollfd watched[3] = {{inputOpen ? STDIN_FILENO : -1, POLLIN, 0},
                             {wakePipe_[0], POLLIN, 0},
                             {signal_watch::wakeFd(), POLLIN, 0}};
        if (::poll(watched, 3, keysHeld ? HELD_KEY_RETRY_MS : -1) < 0) continue;  // EINTR
        if (watched[1].revents != 0) {
            char bytes[64];
            while (::read(wakePipe_[0], bytes, sizeof bytes) > 0) {
            }
        }
        if (watched[2].revents != 0) {
            signal_watch::drainWake();
            if (signal_watch::endSignalled()) requestEnd();
        }
        if (inputOpen && (watched[0].revents & POLLIN) != 0) {
            readKeys();
            handOverKeys();
        }
        if (inputOpen && ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
                          terminal_->emptyReads >= EMPTY_READS_AT_HANG_UP)) {
            inputOpen = false;  // the terminal hung up
            requestEnd();
        }
    }
}

void TerminalFrontEnd::readKeys() {
    bool gotAny = false;
    while (true) {
        wint_t code = 0;
        const int kind = get_wch(&code);
        if (kind == ERR) break;
        gotAny = true;
        const TerminalEvent event = kind == KEY_CODE_YES
                                        ? decodeTerminalKey(cursesKeyName(code))
                                        : decodeTerminalCharacter(static_cast<char32_t>(code));
        switch (event.kind) {
            case TerminalEvent::Kind::KeyPress:
                terminal_->arriving.push_back(
                    {event.key, std::chrono::steady_clock::now(), keys_.discards()});
                break;
            case TerminalEvent::Kind::EndRequest:
                requestEnd();
                break;
            case TerminalEvent::Kind::Redraw: {
                std::lock_guard lock(mutex_);
                changed_ = true;
                clearok(curscr, TRUE);
                break;
            }
            case TerminalEvent::Kind::Nothing:
                break;
        }
    }
    // Readable but nothing to read, and nothing waiting: what a hung-up terminal looks like.
    int waiting = 0;
    if (!gotAny && ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) {
        ++terminal_->emptyReads;
    } else {
        terminal_->emptyReads = 0;
    }
}

bool TerminalFrontEnd::handOverKeys() {
    auto& arriving = terminal_->arriving;
    if (arriving.empty()) return false;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    while (!arriving.empty()) {
        if (arriving.front().discards != keys_.discards()) {
            // Read before the run dropped every waiting key (the pause): dropped with them.
        } else if (keys_.push(arriving.front().key, arriving.front().discards)) {
            keyArrived_.notify_all();
            terminal_->lastPush = now;
        } else if (now - std::max(arriving.front().arrival, terminal_->lastPush) < BURST_GRACE) {
            break;
        }
        arriving.pop_front();  // taken, or lost to a queue that stayed full
    }
    keysHeld_ = !arriving.empty();
    return keysHeld_;
}

void TerminalFrontEnd::resize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    std::lock_guard lock(mutex_);
    changed_ = true;
    clearok(curscr, TRUE);
}

void TerminalFrontEnd::draw() {
    ScreenCells cells;
    CursorMark mark;
    std::string title;
    bool titleChanged;
    bool boxShown;
    {
        std::lock_guard lock(mutex_);
        if (!changed_) return;
        changed_ = false;
        cells = cells_;
        mark = mark_;
        boxShown = boxShown_;
        if (boxShown) {
            drawMessageBox(cells, boxCaption_, boxText_, box_);
            mark.shown = false;
        }
        titleChanged = titleChanged_;
        titleChanged_ = false;
        title = title_;
    }

    Terminal& t = *terminal_;
    const int rows = std::min(SCREEN_ROWS, LINES);
    const int columns = std::min(SCREEN_COLUMNS, COLS);
    const int top = boxShown ? boxViewTop(rows) : viewTop(mark.row, rows);
    for (int line = 0; line < rows; ++line) {
        const int row = top + line;
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = cellAt(cells, row, column);
            wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.code)), L'\0'};
            // Every cell is light grey on black; a cell with a lit background (the selected
            // button of a message box) is the same pair reversed.
            const attr_t attributes = (cell.colour & 0xF0) != 0 ? A_REVERSE : A_NORMAL;
            cchar_t glyph;
            setcchar(&glyph, text, attributes, has_colors() ? TEXT_PAIR : 0, nullptr);
            mvadd_wch(line, column - 1, &glyph);
        }
    }
    const bool cursorShown = mark.shown && mark.row >= top && mark.row < top + rows &&
                             mark.column >= 1 && mark.column <= columns;
    if (cursorShown) move(mark.row - top, mark.column - 1);
    if (cursorShown != t.cursorShown) curs_set(cursorShown ? 1 : 0);
    wnoutrefresh(stdscr);
    doupdate();
    // The terminal's "cursor visible" string may reset the shape, so the shape comes after it.
    if (cursorShown && !t.cursorShown && t.shapedCursor)
        writeFully(STDOUT_FILENO, CURSOR_BLINKING_UNDERLINE);
    t.cursorShown = cursorShown;
    if (titleChanged && t.titled)
        writeFully(STDOUT_FILENO, t.titleStart + cp437ToUtf8(title) + t.titleEnd);
}

void TerminalFrontEnd::setWindowTitle(std::string_view title) {
    {
        std::lock_guard lock(mutex_);
        title_ = title;
        titleChanged_ = true;
        changed_ = true;
    }
    wakeWindow();
}

void TerminalFrontEnd::showScreen(const ScreenCells& cells, CursorMark mark) {
    {
        std::lock_guard lock(mutex_);
        cells_ = cells;
        mark_ = mark;
        changed_ = true;
    }
    wakeWindow();
}

bool TerminalFrontEnd::endRequested() { return ended_ || signal_watch::endSignalled(); }

void TerminalFrontEnd::waitForKey(int milliseconds) {
    // The run has taken every key: the ones held back for room go in now, not at the window's
    // next retry, so that a long paste is taken at the run's pace and its last keys are kept.
    if (keysHeld_ && keys_.empty()) wakeWindow();
    std::unique_lock lock(mutex_);
    keyArrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                         [this] { return !keys_.empty() || endRequested(); });
}

DialogAnswer TerminalFrontEnd::showMessageBox(std::string_view caption, std::string_view text,
                                              DialogKind kind) {
    MessageBoxState state{kind, 0};
    {
        std::lock_guard lock(mutex_);
        boxShown_ = true;
        boxCaption_ = caption;
        boxText_ = text;
        box_ = state;
        changed_ = true;
    }
    wakeWindow();

    DialogAnswer answer = kind == DialogKind::Ok ? DialogAnswer::Ok : DialogAnswer::No;
    while (!endRequested()) {
        const auto key = keys_.pop();
        if (!key) {
            waitForKey(100);
            continue;
        }
        const auto chosen = messageBoxKey(state, *key);
        {
            std::lock_guard lock(mutex_);
            box_ = state;
            changed_ = true;
        }
        wakeWindow();
        if (chosen) {
            answer = *chosen;
            break;
        }
    }

    {
        std::lock_guard lock(mutex_);
        boxShown_ = false;
        changed_ = true;
    }
    wakeWindow();
    return answer;
}

void TerminalFrontEnd::closeWindow() {
    if (closed_ || !terminal_ || terminal_->screen == nullptr) return;
    closed_ = true;
    stopping_ = true;
    wakeWindow();
    if (window_.joinable()) window_.join();

    Terminal& t = *terminal_;
    signal_watch::disarmCrashRestore();
    curs_set(1);
    endwin();
    std::string restore;
    if (t.shapedCursor) restore += CURSOR_DEFAULT_SHAPE;
    if (xtermLike()) restore += TITLE_POP;
    writeFully(STDOUT_FILENO, restore);
    delscreen(t.screen);
    t.screen = nullptr;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &t.savedModes);

    // The answers and the result went with the alternate screen: they stay in the terminal's
    // scrollback as plain lines. A cursor on row 25 without its mark stands after the pause
    // message, which is left out.
    if (t.alternateScreen) {
        std::lock_guard lock(mutex_);
        const bool paused = !mark_.shown && mark_.row == SCREEN_ROWS && mark_.column > 1;
        writeFully(STDOUT_FILENO, formatScrollback(cells_, paused ? SCREEN_ROWS - 1 : SCREEN_ROWS));
    }
}

}  // namespace quillbrook
