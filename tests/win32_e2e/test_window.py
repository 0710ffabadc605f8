"""quillbrook.exe in its real window under Wine: keys typed into the window titled
"quillbrook.exe", the screen read back from screenshots, the dialogs found by their captions and
answered, the files checked on disk. The expected screens and listings are the ones the Linux
end-to-end tests expect (tests/e2e/e2e_support.py). The probe window checks the reading and
typing pieces themselves on a window of known content.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from e2e_support import (  # noqa: E402
    COMPRESSION_PROMPT,
    HELLO_CODE,
    HELLO_LISTING_HEX,
    INVALID_COMPRESSION,
    INVALID_VERSION,
    PAUSE,
    ROWS,
    SOURCE_MISSING,
    SOURCE_PROMPT,
    VERSION_PROMPT,
    WITH_ERRORS,
    nes_image,
    refusal_screen,
    start_address_message,
    success_screen,
)
from window_support import Display, finish  # noqa: E402

QUILLBROOK = os.environ.get("QUILLBROOK", "")
ASM6 = os.environ.get("QB_ASM6", "")
EXAMPLES = os.environ.get("QB_EXAMPLES", "")
PROBE_WINDOW = os.environ.get("QB_PROBE_WINDOW", "")
STAND_IN = os.environ.get("QB_STAND_IN", "")
TITLE = "quillbrook.exe"
HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
ASSEMBLY_FAILED_START = "Assembly failed! Check the source file and the assembler at _asm6\\asm6"

display = None


def setUpModule():
    global display
    display = Display()


def tearDownModule():
    if display is not None:
        display.close()


def report(what, seconds):
    """Figures for the notes, in the test log."""
    print(f"\n  {what}: {seconds:.2f} s", file=sys.stderr)


class ProbeWindowTest(unittest.TestCase):
    """The harness on a window whose screen is known: every glyph read back, typed characters
    (Shift, the interpreter's characters, é) arriving, the cursor mark found, a box answered."""

    def test_reading_typing_and_answering(self):
        if not PROBE_WINDOW or not os.path.exists(PROBE_WINDOW):
            self.skipTest("the probe window is not built")
        process = display.start(PROBE_WINDOW)
        window = display.window("probe_window.exe")
        screen = display.until_shown(window, "Probe ready")
        self.assertEqual(screen.size, (640, 400))
        self.assertEqual(screen.stray_pixels, 0)
        self.assertEqual(screen.unknown_cells, [])
        # Rows 3 to 10 hold the codes 0 to 255 (the blank glyphs read as spaces).
        font = display.font
        codes = "".join(font.characters[font.by_glyph[font.glyphs[code]]] for code in range(256))
        expected = [(" " + codes[1:32]).rstrip()] + [codes[32 * n : 32 * n + 32].rstrip()
                                                      for n in range(1, 8)]
        self.assertEqual(screen.rows[2:10], expected)

        text = 'Hello & 100% "x" ^|<> é'
        display.type(window, text)
        screen = display.until(window, lambda s: s.row(13) == text and s.mark, "typed text")
        self.assertEqual(screen.mark, (13, len(text) + 1))

        display.key(window, "Return")
        box = display.window("Probe Question")
        display.key(box, "y")
        self.assertEqual(display.until_shown(window, "Answer:").row(15), "Answer: Yes")
        display.close_window(window)
        self.assertEqual(finish(process), 0)


class WindowFolder:
    """A fresh folder laid out as a Windows user unpacks the program: quillbrook.exe with
    _asm6\\asm6.exe (the real one or the stand-in) beside it, removed when the test ends."""

    def __init__(self, test, assembler="real"):
        if not QUILLBROOK or not os.path.exists(QUILLBROOK):
            test.skipTest("quillbrook.exe is not built")
        self.test = test
        self.root = tempfile.mkdtemp(prefix="qb-win-")
        test.addCleanup(self._remove)
        shutil.copy2(QUILLBROOK, os.path.join(self.root, "quillbrook.exe"))
        os.mkdir(self.path("_asm6"))
        if assembler == "real":
            shutil.copy2(ASM6, self.path("_asm6/asm6.exe"))
        elif assembler == "stand-in":
            shutil.copy2(STAND_IN, self.path("_asm6/asm6.exe"))
        self.process = None
        self.window = None

    def _remove(self):
        for folder, _, files in os.walk(self.root):
            for name in files:
                os.chmod(os.path.join(folder, name), 0o644)
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def write(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    def assembler_args(self):
        """The arguments the stand-in received, one a line after their count."""
        with open(self.path("args.txt"), encoding="utf-8") as f:
            lines = f.read().split("\n")
        return lines[1 : 1 + int(lines[0])]

    running = None  # the folder whose program was started last

    def start(self):
        """Starts quillbrook.exe from another folder (it makes its own folder current)."""
        if WindowFolder.running is not None:
            WindowFolder.running.stop()
        # A window of an ended program can outlive it for a moment; it must not be taken for
        # this one's.
        for window in display.windows(TITLE):
            display.gone(TITLE, window)
        self.process = display.start(self.path("quillbrook.exe"), cwd=tempfile.gettempdir())
        WindowFolder.running = self
        self.test.addCleanup(self.stop)
        self.window = display.window(TITLE)
        return self.window

    def stop(self):
        """Ends the program if a failed check left it running: no window of it is left for the
        next case to find by the same title."""
        if self.process is None:
            return
        display.stop(self.process)
        if self.window is not None:
            display.gone(TITLE, self.window)
        self.process = None

    def until_shown(self, text, timeout=30):
        return display.until_shown(self.window, text, timeout)

    def answer(self, prompt, text):
        """Types the answer to prompt once it is asked, then Enter."""
        self.until_shown(prompt)
        if text:
            display.type(self.window, text)
        display.key(self.window, "Return")

    def answer_all(self, source, version=None, compression=None):
        self.answer(SOURCE_PROMPT, source)
        if version is not None:
            self.answer(VERSION_PROMPT, version)
        if compression is not None:
            self.answer(COMPRESSION_PROMPT, compression)

    def paused_screen(self, timeout=30):
        return display.until(self.window, lambda s: s.row(ROWS) == PAUSE, "the pause",
                             timeout)

    def finish(self, timeout=30):
        """The program's exit status; it must end within timeout seconds."""
        status = finish(self.process, timeout)
        self.process = None
        display.gone(TITLE, self.window)
        return status

    def end_pause(self):
        display.type(self.window, "x")
        return self.finish()


class WindowTest(unittest.TestCase):
    def assertScreen(self, screen, expected):
        self.assertEqual(screen.text(), expected)
        self.assertEqual(screen.stray_pixels, 0, "only 0xAAAAAA on black")
        self.assertEqual(screen.unknown_cells, [])

    def test_worked_example_with_the_bundled_assembler(self):
        folder = WindowFolder(self)
        folder.write("examples/hello.asm", hello_source())
        started = time.monotonic()
        window = folder.start()
        folder.until_shown(SOURCE_PROMPT)
        report("start to the first prompt", time.monotonic() - started)
        # The client area is 640x400 and stays so.
        self.assertEqual(display.screenshot(window).size, (640, 400))
        self.assertEqual(display.size_limits(window), ((640, 400), (640, 400)))
        started = time.monotonic()
        folder.answer_all("examples/hello.asm", "1", "0")
        screen = folder.paused_screen()
        report("answers to the finished conversion", time.monotonic() - started)
        self.assertScreen(screen, success_screen("examples/hello.asm", "1", "0"))
        self.assertEqual(folder.read("examples/hello.bas"), HELLO_LISTING_HEX)
        self.assertEqual(len(HELLO_LISTING_HEX), 58)
        self.assertTrue(folder.exists("examples/hello.nes"))
        # The pause on row 25 waits for any key, then the program ends.
        self.assertTrue(process_running(folder.process))
        self.assertEqual(folder.end_pause(), 0)

    def test_cursor_mark_blinks_after_the_typed_answer(self):
        folder = WindowFolder(self, assembler="none")
        folder.start()
        folder.until_shown(SOURCE_PROMPT)
        display.type(folder.window, "game")
        folder.until_shown(SOURCE_PROMPT + "game")
        where = (3, len(SOURCE_PROMPT + "game") + 1)
        marks = set()
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and len(marks) < 2:
            marks.add(display.screenshot(folder.window).mark)
            time.sleep(0.05)
        self.assertEqual(marks, {where, None}, "the mark blinks on the cell after the answer")
        display.close_window(folder.window)
        self.assertEqual(folder.finish(timeout=10), 0)

    def test_keys_without_a_character_add_nothing(self):
        folder = WindowFolder(self, assembler="none")
        folder.start()
        folder.until_shown(SOURCE_PROMPT)
        display.type(folder.window, "abx")
        display.key(folder.window, "BackSpace", "shift", "ctrl", "alt", "Caps_Lock", "Caps_Lock",
                    "Num_Lock", "Num_Lock", "Left", "Right", "Up", "Down", "F1", "F12", "Home",
                    "End", "Insert", "Delete", "Prior", "Next")
        display.type(folder.window, "c")
        screen = folder.until_shown(SOURCE_PROMPT + "abc")
        self.assertEqual(screen.row(3), SOURCE_PROMPT + "abc")
        display.close_window(folder.window)
        self.assertEqual(folder.finish(timeout=10), 0)

    def test_codes(self):
        bad_start = nes_image(0x5000, 0x5006, HELLO_CODE, at=0x6000)
        rows = [
            # code, answers, image of the stand-in, status of the stand-in, screen, listing
            (1, ("none.asm",), None, 0, refusal_screen(SOURCE_MISSING, "none.asm"), None),
            (3, ("game.asm", "5"), HELLO_IMAGE, 0,
             refusal_screen(INVALID_VERSION, "game.asm", "5"), None),
            (6, ("game.asm", "1", "7"), HELLO_IMAGE, 0,
             refusal_screen(INVALID_COMPRESSION, "game.asm", "1", "7"), None),
            (5, ("game.asm", "1", "0"), bad_start, 0,
             refusal_screen(start_address_message(0x5000), "game.asm", "1", "0"), b""),
            (2, ("game.asm", "1", "0"), None, 1, None, None),
        ]
        for code, answers, image, status, expected, listing in rows:
            with self.subTest(code=code):
                folder = WindowFolder(self, assembler="stand-in")
                folder.write("game.asm", "")
                if image is not None:
                    folder.write("_asm6/prepared.nes", image)
                folder.write("_asm6/status.txt", str(status))
                folder.start()
                folder.answer_all(*answers)
                screen = folder.paused_screen()
                if expected is not None:
                    self.assertScreen(screen, expected)
                else:
                    # The message names the assembler as Windows spells it.
                    message = screen.row(8)
                    self.assertIn(message, (ASSEMBLY_FAILED_START + ".",
                                            ASSEMBLY_FAILED_START + ".exe."))
                    self.assertScreen(screen, refusal_screen(message, *answers))
                    self.assertEqual(folder.assembler_args(), ["-q", "game.asm", "game.nes"])
                if listing is None:
                    self.assertFalse(folder.exists("game.bas"))
                else:
                    self.assertEqual(folder.read("game.bas"), listing)
                self.assertEqual(folder.end_pause(), 0)

    def test_paths_reach_the_assembler_whole(self):
        rows = [
            "my games/hello world.asm",
            "a&b 100%/x&y%PATH%.asm",
            "\u00e9t\u00e9/caf\u00e9.asm",
        ]
        hello = hello_source()
        for source in rows:
            with self.subTest(source=source):
                folder = WindowFolder(self)
                folder.write(source, hello)
                folder.start()
                folder.answer_all(source, "0", "0")
                screen = folder.paused_screen()
                self.assertScreen(screen, success_screen(source, "0", "0"))
                self.assertEqual(folder.read(source[:-4] + ".bas"), HELLO_LISTING_HEX)
                self.assertTrue(folder.exists(source[:-4] + ".nes"))
                self.assertEqual(folder.end_pause(), 0)

    def read_only_listing(self):
        folder = WindowFolder(self, assembler="stand-in")
        folder.write("game.asm", "")
        folder.write("_asm6/prepared.nes", HELLO_IMAGE)
        folder.write("game.bas", "old listing\r\n")
        os.chmod(folder.path("game.bas"), 0o444)
        folder.start()
        folder.answer_all("game.asm", "1", "0")
        return folder

    def test_read_only_listing_no_ends_at_once(self):
        folder = self.read_only_listing()
        box = display.window("Unhandled Error #70")
        display.key(box, "n")
        self.assertTrue(display.gone("Unhandled Error #70", box))
        self.assertEqual(folder.finish(timeout=10), 0)
        self.assertEqual(folder.read("game.bas"), b"old listing\r\n")

    def test_read_only_listing_yes_goes_on_to_the_next_dialogs(self):
        folder = self.read_only_listing()
        caption, answered = "Unhandled Error #70", []
        # Y and Enter (the default button) answer Yes; Escape gives no No either, so it goes on.
        # The lines it could not write are missing, so the run ends with code 9, not with a
        # length nobody could measure.
        for key in ("y", "Return", "Escape", "y"):
            box = display.window(caption, other_than=answered)
            display.key(box, key)
            self.assertTrue(display.gone(caption, box), f"{caption} answered")
            answered.append(box)
            caption = "Unhandled Error #52"
        screen = folder.paused_screen()
        self.assertEqual(screen.rows[:5], ["", "", SOURCE_PROMPT + "game.asm",
                                           VERSION_PROMPT + "1", COMPRESSION_PROMPT + "0"])
        self.assertEqual(screen.row(8), WITH_ERRORS)
        self.assertEqual(folder.read("game.bas"), b"old listing\r\n")
        self.assertEqual(folder.end_pause(), 0)

    def test_end_requests_at_a_prompt(self):
        for how in ("close", "ctrl+Break"):
            with self.subTest(how=how):
                folder = WindowFolder(self)
                folder.start()
                folder.until_shown(SOURCE_PROMPT)
                started = time.monotonic()
                if how == "close":
                    display.close_window(folder.window)
                else:
                    display.key(folder.window, how)
                self.assertEqual(folder.finish(timeout=10), 0)
                report(f"{how} at a prompt to the end", time.monotonic() - started)

    def test_window_closed_during_a_slow_assembly(self):
        folder = WindowFolder(self, assembler="stand-in")
        folder.write("game.asm", "")
        folder.write("_asm6/sleep.txt", "60")
        folder.start()
        folder.answer_all("game.asm", "1", "0")
        deadline = time.monotonic() + 10
        while not folder.exists("args.txt") and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertTrue(folder.exists("args.txt"), "the assembler runs")
        # No console window for the hidden assembler: the program's window is the only one.
        time.sleep(1)
        self.assertEqual(display.window_names(), [TITLE])
        started = time.monotonic()
        display.close_window(folder.window)
        self.assertEqual(folder.finish(timeout=10), 0)
        report("close request to the end, during an assembly", time.monotonic() - started)
        self.assertFalse(folder.exists("game.bas"))


def hello_source():
    with open(os.path.join(EXAMPLES, "hello.asm"), "rb") as f:
        return f.read()


def process_running(process):
    return process.poll() is None


if __name__ == "__main__":
    unittest.main()
