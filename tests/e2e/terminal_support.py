"""Driving the real binary in a pseudo terminal: pexpect spawns it, every byte it writes goes
into a pyte screen (what a user would see) and is kept raw (for the escape sequences)."""

import os
import re
import termios
import signal
import time
import unittest

try:
    import pexpect
    import pyte
except ImportError:  # the module of each test skips then
    pexpect = None
    pyte = None

from e2e_support import PAUSE

TITLE = re.compile(rb"\x1b\][02];quillbrook\.exe(\x07|\x1b\\)")
ALTERNATE_SCREEN_ON = b"\x1b[?1049h"
ALTERNATE_SCREEN_OFF = b"\x1b[?1049l"
CURSOR_HIDDEN = b"\x1b[?25l"
CURSOR_SHOWN = b"\x1b[?25h"
BLINKING_UNDERLINE = b"\x1b[3 q"
CURSOR_DEFAULT_SHAPE = b"\x1b[0 q"
TITLE_PUSH = b"\x1b[22;0t"
TITLE_POP = b"\x1b[23;0t"
UP = "\x1b[A"
F1 = "\x1bOP"
BACKSPACE = "\x7f"
CTRL_C = "\x03"
WAIT = 10.0


def require_terminal_modules():
    if pexpect is None or pyte is None:
        raise unittest.SkipTest("python3-pexpect and python3-pyte are needed")


if pyte is not None:
    class _ScrollingScreen(pyte.Screen):
        """pyte's screen with SU and SD (CSI n S / CSI n T), which ncurses uses to scroll the
        view of a short terminal and pyte leaves out."""

        def _scroll(self, count, move):
            saved = (self.cursor.x, self.cursor.y)
            top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
            for _ in range(max(count or 1, 1)):
                self.cursor.y = bottom if move == self.index else top
                move()
            self.cursor.x, self.cursor.y = saved

        def scroll_up(self, count=None, *args, **kwargs):
            self._scroll(count, self.index)

        def scroll_down(self, count=None, *args, **kwargs):
            self._scroll(count, self.reverse_index)

    class _ScrollingStream(pyte.ByteStream):
        csi = dict(pyte.ByteStream.csi, S="scroll_up", T="scroll_down")


class Terminal:
    """One run of the program in a terminal of rows x columns."""

    def __init__(self, test, folder, rows=25, columns=80, term="xterm-256color", command=None,
                 preexec_fn=None):
        """term None: no TERM in the environment at all."""
        require_terminal_modules()
        self.test = test
        self.folder = folder
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder.root,
               "LANG": "C.UTF-8"}
        if term is not None:
            env["TERM"] = term
        command = command or [folder.binary]
        self.child = pexpect.spawn(command[0], command[1:], dimensions=(rows, columns), env=env,
                                   cwd=folder.root, preexec_fn=preexec_fn)
        test.addCleanup(self._end)
        self.screen = _ScrollingScreen(columns, rows)
        self.stream = _ScrollingStream(self.screen)
        self.raw = bytearray()
        self.ended = False

    def _end(self):
        if self.child.isalive():
            self.child.kill(signal.SIGKILL)
        self.child.close(force=True)

    def pump(self, seconds=0.05):
        """Takes in what the program wrote within seconds; False once it has ended."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            try:
                data = self.child.read_nonblocking(65536, timeout=max(left, 0))
            except pexpect.TIMEOUT:
                return True
            except pexpect.EOF:
                self.ended = True
                return False
            self.raw += data
            self.stream.feed(data)
            if time.monotonic() >= end:
                return True

    def until(self, condition, what, timeout=WAIT):
        end = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > end or (self.ended and not condition()):
                self.test.fail(f"{what} did not happen; the screen:\n" + self.text())
            self.pump(0.05)

    def row(self, number):
        """Row number (from 1) of the screen, without trailing blanks."""
        return self.screen.display[number - 1].rstrip()

    def rows(self, first, last):
        return [self.row(n) for n in range(first, last + 1)]

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def until_row(self, number, text, timeout=WAIT):
        self.until(lambda: self.row(number) == text, f"row {number} = {text!r}", timeout)

    def until_shown(self, text, timeout=WAIT):
        self.until(lambda: any(text in line for line in self.screen.display), repr(text),
                   timeout)

    def until_paused(self):
        self.until_row(25, PAUSE)

    def send(self, keys):
        self.child.send(keys)

    def finish(self, timeout=WAIT):
        """Waits for the end of the program; its exit status (None if a signal ended it)."""
        end = time.monotonic() + timeout
        while self.pump(0.1):
            if time.monotonic() > end:
                self.test.fail("the program did not end; the screen:\n" + self.text())
        self.child.wait()
        # A sanitizer finding aborts the program; its report is at the end of the output.
        self.test.assertIsNone(self.child.signalstatus, "ended by a signal; the output's end:\n" +
                               bytes(self.raw[-4000:]).decode("utf-8", "replace"))
        return self.child.exitstatus

    def alive(self):
        return self.child.isalive()


def assert_restored(test, term):
    """The alternate screen was left and the cursor shown again after the last hiding."""
    raw = bytes(term.raw)
    test.assertIn(ALTERNATE_SCREEN_ON, raw)
    test.assertGreater(raw.rfind(ALTERNATE_SCREEN_OFF), raw.rfind(ALTERNATE_SCREEN_ON))
    test.assertGreater(raw.rfind(CURSOR_SHOWN), raw.rfind(CURSOR_HIDDEN))
    test.assertFalse(term.screen.cursor.hidden)
    # The cursor's shape and the title the terminal had before.
    test.assertGreater(raw.rfind(CURSOR_DEFAULT_SHAPE), raw.rfind(BLINKING_UNDERLINE))
    test.assertGreater(raw.rfind(TITLE_POP), raw.rfind(TITLE_PUSH))
    test.assertGreater(raw.rfind(TITLE_POP), TITLE.search(raw).start())
    # The line discipline is back: echo and line editing, as the program found them.
    local_modes = termios.tcgetattr(term.child.child_fd)[3]
    test.assertTrue(local_modes & termios.ECHO, "echo restored")
    test.assertTrue(local_modes & termios.ICANON, "line editing restored")
