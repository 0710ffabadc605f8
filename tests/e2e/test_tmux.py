"""The program in tmux, a real terminal emulator: keys go in with send-keys, the screen comes
back with capture-pane, the title and the cursor from tmux's own view of the pane."""

import os
import shlex
import shutil
import subprocess
import time
import unittest

from e2e_support import (
    HELLO_CODE,
    HELLO_LISTING_HEX,
    PAUSE,
    SOURCE_MISSING,
    SOURCE_PROMPT,
    SUCCESS,
    VERSION_PROMPT,
    E2ETestCase,
    RunFolder,
    main,
    nes_image,
    answers,
    success_screen,
    wait_until,
)

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)


class Tmux:
    """A tmux server of its own, with one 80x25 window running the program."""

    def __init__(self, test, folder, after=""):
        if shutil.which("tmux") is None:
            raise unittest.SkipTest("tmux is needed")
        self.test = test
        self.folder = folder
        self.socket = os.path.join(folder.top, "tmux.socket")  # removed with the folder
        self.status = folder.path("status.txt")
        # The shell stays after the program so that the screen it left can be read.
        command = (f"{shlex.quote(folder.binary)}; echo $? > {shlex.quote(self.status)}; "
                   f"{after} sleep 60")
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", command)
        test.addCleanup(self.tmux, "kill-server")

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-S", self.socket] + list(arguments),
                              capture_output=True, text=True, timeout=10).stdout

    def rows(self):
        return self.tmux("capture-pane", "-p").split("\n")[:25]

    def history(self):
        """Every line of the pane's scrollback and screen, without trailing blanks."""
        return [line.rstrip() for line in self.tmux("capture-pane", "-p", "-S", "-").split("\n")]

    def row(self, number):
        return self.rows()[number - 1].rstrip()

    def until_row(self, number, text):
        found = wait_until(lambda: self.row(number) == text, timeout=10, step=0.02)
        self.test.assertTrue(found, f"row {number} = {text!r}; screen:\n" + "\n".join(self.rows()))

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def text(self, text):
        self.tmux("send-keys", "-l", text)

    def show(self, what):
        return self.tmux("display-message", "-p", what).strip()

    def exit_status(self):
        self.test.assertTrue(wait_until(lambda: os.path.exists(self.status), timeout=10),
                             "the program ended")
        time.sleep(0.05)
        with open(self.status) as f:
            return int(f.read())


class TmuxTest(E2ETestCase):
    def start(self, after=""):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        tmux = Tmux(self, folder, after)
        # Keys typed before the program owns the terminal would meet the line discipline.
        tmux.until_row(3, SOURCE_PROMPT.rstrip())
        return folder, tmux

    def test_a_whole_conversion(self):
        folder, tmux = self.start()
        self.assertEqual(tmux.show("#{pane_title}"), "quillbrook.exe")
        self.assertEqual(tmux.show("#{cursor_flag} #{cursor_x} #{cursor_y}"),
                         f"1 {len(SOURCE_PROMPT)} 2")
        tmux.text("game.asm")
        tmux.keys("Enter")
        tmux.until_row(4, VERSION_PROMPT.rstrip())
        tmux.keys("1", "Enter", "0", "Enter")
        tmux.until_row(25, PAUSE)
        expected = success_screen("game.asm", "1", "0").split("\n")[:-1]
        self.assertEqual([row.rstrip() for row in tmux.rows()], expected)
        self.assertEqual(tmux.show("#{cursor_flag}"), "0", "no cursor in the pause")
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
        tmux.keys("Up")
        self.assertEqual(tmux.exit_status(), 0)
        # Back on the normal screen, which holds the answers and the result, without the
        # pause line; the cursor is shown below them.
        kept = answers("game.asm", "1", "0")[2:] + ["", "", SUCCESS]
        self.assertEqual([row.rstrip() for row in tmux.rows()], kept + [""] * (25 - len(kept)))
        self.assertEqual(tmux.show("#{cursor_flag} #{alternate_on}"), "1 0")
        self.assertEqual(tmux.show("#{cursor_x} #{cursor_y}"), f"0 {len(kept)}")

    def test_the_result_stays_in_the_scrollback(self):
        # Forty more lines after the end push the run's lines off the screen into the history.
        rows = [
            ("game.asm", "1", "0", [SUCCESS]),
            ("missing.asm", None, None, [SOURCE_MISSING]),
        ]
        for source, version, compression, result in rows:
            with self.subTest(source=source):
                folder, tmux = self.start(after="seq 1 40;")
                tmux.text(source)
                tmux.keys("Enter")
                if version is not None:
                    tmux.until_row(4, VERSION_PROMPT.rstrip())
                    tmux.keys(version, "Enter", compression, "Enter")
                tmux.until_row(25, PAUSE)
                tmux.keys("x")
                self.assertEqual(tmux.exit_status(), 0)
                self.assertTrue(wait_until(lambda: "40" in tmux.history(), timeout=10))
                history = tmux.history()
                kept = answers(source, version, compression)[2:] + ["", ""] + result
                first = history.index(kept[0])
                self.assertEqual(history[first : first + len(kept) + 2],
                                 kept + ["1", "2"])
                self.assertNotIn(PAUSE, history)
                self.assertEqual(tmux.rows()[-2].rstrip(), "40")

    def test_ctrl_c_at_a_prompt(self):
        folder, tmux = self.start()
        tmux.text("game.asm")
        tmux.keys("Enter")
        tmux.until_row(4, VERSION_PROMPT.rstrip())
        tmux.keys("C-c")
        self.assertEqual(tmux.exit_status(), 0)
        self.assertEqual(tmux.show("#{cursor_flag} #{alternate_on}"), "1 0")
        self.assertFalse(folder.exists("game.bas"))

    def test_dialog_box(self):
        folder, tmux = self.start()
        os.mkdir(folder.path("game.bas"))
        tmux.text("game.asm")
        tmux.keys("Enter", "1", "Enter", "0", "Enter")
        found = wait_until(lambda: any(" Unhandled Error #70 " in row for row in tmux.rows()))
        self.assertTrue(found, "\n".join(tmux.rows()))
        box = "\n".join(tmux.rows())
        self.assertIn("Permission denied", box)
        self.assertIn("Continue?", box)
        self.assertEqual([row.rstrip() for row in tmux.rows()[:5]],
                         answers("game.asm", "1", "0"))
        tmux.keys("n")
        self.assertEqual(tmux.exit_status(), 0)
        self.assertEqual(tmux.show("#{alternate_on}"), "0")


if __name__ == "__main__":
    main()
