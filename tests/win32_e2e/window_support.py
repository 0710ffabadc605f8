"""Driving Windows programs in their real windows under Wine on a virtual X display.

One Xvfb per test process (a free display number of its own, `-noreset` so that the keymap
survives its clients), the Wine prefix of the build (created once by the CTest fixture), windows
found by their titles with xdotool, keys typed into the focused window, and the screen read back
from `import -window` screenshots of the 640x400 client area: each 8x16 cell is matched against
the glyphs of the font the program paints with (the raw copy the build writes beside it), so the
tests compare text. Colours are checked by pixel: only 0xAAAAAA and black may appear; the cursor
mark is a full second-lowest pixel row on a cell.
"""

import os
import re
import shutil
import signal
import subprocess
import time
import unittest

FONT_RAW = os.environ.get("QB_CP437_FONT_RAW", "")
CHARACTERS = os.environ.get("QB_CP437_CHARACTERS", "")
WINEPREFIX = os.environ.get("QB_WINEPREFIX", "")

COLUMNS, ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 8, 16
WIDTH, HEIGHT = COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT
FOREGROUND = (0xAA, 0xAA, 0xAA)
BACKGROUND = (0, 0, 0)
MARK_ROW = 14  # the second-lowest pixel row of a cell
TOOLS = ("Xvfb", "xdotool", "xprop", "import", "wine", "wineboot", "wineserver", "setxkbmap")


def require_tools():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        raise unittest.SkipTest("missing " + ", ".join(missing))
    for name, value in (("QB_CP437_FONT_RAW", FONT_RAW), ("QB_CP437_CHARACTERS", CHARACTERS),
                        ("QB_WINEPREFIX", WINEPREFIX)):
        if not value:
            raise unittest.SkipTest(f"{name} is not set")


# --- the font ------------------------------------------------------------------------------


class Font:
    """The glyph of each code and the character it shows, as the build generated them."""

    def __init__(self, raw_path=FONT_RAW, characters_path=CHARACTERS):
        with open(raw_path, "rb") as f:
            raw = f.read()
        if len(raw) != 256 * CELL_HEIGHT:
            raise ValueError(f"{raw_path}: {len(raw)} bytes")
        with open(characters_path, encoding="utf-8") as f:
            self.characters = f.read().split("\n")[:256]
        self.glyphs = [raw[code * CELL_HEIGHT : (code + 1) * CELL_HEIGHT] for code in range(256)]
        # Code 0, the space and the no-break space all look blank; a blank cell reads as a space.
        self.by_glyph = {}
        for code in reversed(range(256)):
            self.by_glyph[self.glyphs[code]] = code
        self.by_glyph[bytes(CELL_HEIGHT)] = 32


# --- screenshots ---------------------------------------------------------------------------


class Screen:
    """What a screenshot shows: 25 rows of text, the cursor mark's cell, stray colours."""

    def __init__(self, rows, mark, unknown_cells, stray_pixels, size):
        self.rows = rows  # row 1 is rows[0]; trailing blanks removed
        # (row, column), 1-based, of the cell with the cursor mark, or None. The mark cannot be
        # told on the few glyphs whose second-lowest row is already full (codes 8, 10, 219, 220).
        self.mark = mark
        self.unknown_cells = unknown_cells  # (row, column) of cells that match no glyph
        self.stray_pixels = stray_pixels  # pixels neither 0xAAAAAA nor black
        self.size = size

    def row(self, number):
        return self.rows[number - 1]

    def text(self):
        """The rows as the pipe front end prints them: trailing empty rows left out."""
        rows = list(self.rows)
        while rows and rows[-1] == "":
            rows.pop()
        return "".join(row + "\n" for row in rows)

    def shows(self, text):
        """Whether some row holds text (rows keep no trailing blanks, so neither does text)."""
        text = text.rstrip(" ")
        return any(text in row for row in self.rows)


def parse_ppm(data):
    """(width, height, rgb bytes) of a binary PPM (P6) with 8-bit samples."""
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not match or match.group(3) != b"255":
        raise ValueError("not an 8-bit P6 image")
    width, height = int(match.group(1)), int(match.group(2))
    pixels = data[match.end() : match.end() + width * height * 3]
    if len(pixels) != width * height * 3:
        raise ValueError("short image")
    return width, height, pixels


# Eight lit/unlit bytes (1 or 0) of a pixel row to the row's bits, bit 7 the leftmost.
_ROW_BITS = {bytes((bits >> (7 - n)) & 1 for n in range(8)): bits for bits in range(256)}
_LIT = bytes(0 if value == 0 else 1 for value in range(256))


def read_screen(font, width, height, pixels):
    """The cells of a 640x400 screenshot matched against the font."""
    if (width, height) != (WIDTH, HEIGHT):
        return Screen([""] * ROWS, None, [], 0, (width, height))
    red, green, blue = pixels[0::3], pixels[1::3], pixels[2::3]
    stray = 0
    if not (red == green == blue and red.count(0) + red.count(0xAA) == len(red)):
        stray = sum(1 for i in range(WIDTH * HEIGHT)
                    if pixels[3 * i : 3 * i + 3] not in (bytes(FOREGROUND), bytes(BACKGROUND)))
    lit = bytes(r | g | b for r, g, b in zip(red, green, blue)).translate(_LIT)
    rows, mark, unknown = [], None, []
    for row in range(ROWS):
        text = []
        for column in range(COLUMNS):
            start = row * CELL_HEIGHT * WIDTH + column * CELL_WIDTH
            glyph = bytes(_ROW_BITS[lit[start + line * WIDTH : start + line * WIDTH + CELL_WIDTH]]
                          for line in range(CELL_HEIGHT))
            code = font.by_glyph.get(glyph)
            if code is None and glyph[MARK_ROW] == 0xFF:
                # The cursor mark covers the cell's second-lowest row: the glyph whose other
                # rows match, whatever it has on that row.
                above, below = glyph[:MARK_ROW], glyph[MARK_ROW + 1 :]
                for candidate, known in enumerate(font.glyphs):
                    if known[:MARK_ROW] == above and known[MARK_ROW + 1 :] == below:
                        code = 32 if not any(known) else candidate
                        mark = (row + 1, column + 1)
                        break
            if code is None:
                unknown.append((row + 1, column + 1))
                text.append("\ufffd")
            else:
                text.append(font.characters[code])
        rows.append("".join(text).rstrip(" "))
    return Screen(rows, mark, unknown, stray, (width, height))


# --- the X display and Wine ----------------------------------------------------------------


class Display:
    """An Xvfb of this test process, the Wine prefix of the build, and windows on them."""

    def __init__(self, keyboard_layout="fr"):
        require_tools()
        self.number = self._free_display()
        self.xvfb = subprocess.Popen(
            ["Xvfb", f":{self.number}", "-screen", "0", "1280x1024x24", "-noreset",
             "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = dict(os.environ, DISPLAY=f":{self.number}", WINEPREFIX=WINEPREFIX,
                        WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")
        socket = f"/tmp/.X11-unix/X{self.number}"
        deadline = time.monotonic() + 10
        while not os.path.exists(socket):
            if self.xvfb.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.05)
        # é is not on the US keymap; with the French one xdotool finds every character it types
        # on a key of its own. Set before Wine starts, which reads the keymap once.
        if keyboard_layout:
            subprocess.run(["setxkbmap", "-display", f":{self.number}", keyboard_layout],
                           env=self.env, check=True)
        self.font = Font()
        self.processes = []

    @staticmethod
    def _free_display():
        for number in range(57, 99):
            if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(
                    f"/tmp/.X11-unix/X{number}"):
                return number
        raise RuntimeError("no free X display number")

    def stop(self, process):
        """Ends a started program that is still running, and waits for it."""
        if process.poll() is None:
            process.kill()
        process.communicate()

    def close(self):
        for process in self.processes:
            self.stop(process)
        # Let this prefix's Wine server, and what it started for these windows, go first.
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=30)
        except subprocess.TimeoutExpired:
            pass
        self.xvfb.terminate()
        self.xvfb.wait()

    def start(self, program, args=(), cwd=None):
        """Starts a Windows program under Wine; the process's status is the program's."""
        process = subprocess.Popen(["wine", program, *args], cwd=cwd, env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.processes.append(process)
        return process

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=30)
        if check and done.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)}: status {done.returncode}, "
                                 f"{done.stderr.strip()}")
        return done

    def windows(self, title):
        """The ids of the visible windows whose title is exactly title."""
        found = self.xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$",
                             check=False)
        return [line for line in found.stdout.split() if line]

    def window(self, title, timeout=30, other_than=()):
        """The id of the window titled title (one not in other_than) once it shows."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [window for window in self.windows(title) if window not in other_than]
            if found:
                return found[0]
            time.sleep(0.1)
        raise AssertionError(f"no window titled {title!r} within {timeout} s; shown: "
                             f"{self.window_names()}")

    def gone(self, title, window, timeout=10):
        """Whether the window of that id and title is no longer shown within timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if window not in self.windows(title):
                return True
            time.sleep(0.1)
        return False

    def window_names(self):
        found = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        names = []
        for window in found.stdout.split():
            name = self.xdotool("getwindowname", window, check=False).stdout.strip()
            names.append(name)
        return names

    def size_limits(self, window):
        """(smallest, largest) (width, height) the window asks the X server for: equal when it
        cannot be resized."""
        hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], env=self.env,
                               capture_output=True, text=True, timeout=30).stdout
        sizes = {}
        for kind in ("minimum", "maximum"):
            found = re.search(rf"{kind} size: (\d+) by (\d+)", hints)
            sizes[kind] = (int(found.group(1)), int(found.group(2))) if found else None
        return sizes["minimum"], sizes["maximum"]

    def type(self, window, text):
        """Types text into the window; Shift survives only when the window has the focus."""
        self.xdotool("windowfocus", "--sync", window, "type", "--delay", "40", text)

    def key(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window, "key", "--delay", "40", *keys)

    def close_window(self, window):
        """The close request of Alt+F4 (WM_CLOSE; windowclose would destroy the X window).

        Typed as real key presses into the focused window: the program may end before the keys
        are released, and the X server, not a vanished window, then takes the releases, so that
        no Alt stays held for the next window.
        """
        self.xdotool("windowfocus", "--sync", window, "key", "alt+F4", check=False)

    def screenshot(self, window):
        data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, check=True, timeout=30).stdout
        return read_screen(self.font, *parse_ppm(data))

    def until(self, window, condition, what, timeout=30):
        """The first screenshot for which condition holds."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screenshot(window)
            if condition(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"{what} not shown within {timeout} s; the screen:\n"
                                     + screen.text())
            time.sleep(0.1)

    def until_shown(self, window, text, timeout=30):
        return self.until(window, lambda screen: screen.shows(text), repr(text), timeout)


def finish(process, timeout=30):
    """The exit status of a started program, which must end within timeout seconds."""
    try:
        process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGKILL)
        process.communicate()
        raise AssertionError(f"the program did not end within {timeout} s")
    return process.returncode
