"""The Yes/No dialog in a real (pseudo) terminal: a framed box over the screen with the caption
as its title, answered by keys; the screen below comes back when it goes."""

import os
import re
import signal

from e2e_support import (
    HELLO_CODE,
    PAUSE,
    WITH_ERRORS,
    E2ETestCase,
    RunFolder,
    main,
    nes_image,
)
from terminal_support import Terminal, assert_restored, require_terminal_modules

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
STEP_LINE = re.compile(r"Line: ([1-9][0-9]*) \(in main module\)")
ANSWERED = [
    "",
    "",
    "Assembly File (example.asm): game.asm",
    "Family Basic Version? (0 = v2.1 or less / 1 = v3.0): 1",
    "POKE Compression? (0 = '&Hxx' / 1 = '&xx'): 0",
]


class DialogInTerminalTest(E2ETestCase):
    def setUp(self):
        require_terminal_modules()

    def start(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        os.mkdir(folder.path("game.bas"))  # the listing cannot be opened
        term = Terminal(self, folder)
        term.send("game.asm\r1\r0\r")
        return folder, term

    def box_step(self, term):
        """The step number the box shows, or None while no box is shown."""
        for line in term.screen.display:
            found = STEP_LINE.search(line)
            if found:
                return int(found.group(1))
        return None

    def assertBox(self, term, caption, description):
        rows = term.screen.display
        title_rows = [n for n, line in enumerate(rows) if f" {caption} " in line]
        self.assertEqual(len(title_rows), 1, term.text())
        top = title_rows[0]
        self.assertIn("\u2554", rows[top])  # the frame's corners around the caption
        self.assertIn("\u2557", rows[top])
        body = [line.strip().strip("\u2551").strip() for line in rows[top + 1 : top + 8]]
        self.assertRegex(body[1], STEP_LINE)
        self.assertEqual(body[2:4], [description, "Continue?"])
        self.assertRegex(body[5], r"Yes.*No")
        self.assertIn("\u255a", rows[top + 7])
        self.assertTrue(term.screen.cursor.hidden, "no cursor mark over the box")

    def test_no_ends_at_once(self):
        for key in ("n", "N", "\x1b[C\r", "\t\r"):
            with self.subTest(key=key):
                folder, term = self.start()
                term.until_shown("Unhandled Error #70")
                self.assertBox(term, "Unhandled Error #70", "Permission denied")
                self.assertEqual(term.rows(1, 5), ANSWERED)
                term.send(key)
                self.assertEqual(term.finish(), 0)
                self.assertNotIn(PAUSE.encode(), bytes(term.raw))
                self.assertTrue(os.path.isdir(folder.path("game.bas")))
                assert_restored(self, term)

    def test_yes_goes_on_to_the_next_dialogs(self):
        for yes in ("y", "Y", "\r"):
            with self.subTest(yes=yes):
                folder, term = self.start()
                term.until_shown("Unhandled Error #70")
                self.assertBox(term, "Unhandled Error #70", "Permission denied")
                steps = [self.box_step(term)]
                term.send(yes)
                for _ in range(3):  # the POKE line, the CALL line, the size check
                    term.until(lambda: self.box_step(term) not in (None, steps[-1]),
                               "the next dialog")
                    self.assertBox(term, "Unhandled Error #52", "Bad file name or number")
                    steps.append(self.box_step(term))
                    term.send(yes)
                term.until_paused()
                self.assertEqual(len(set(steps)), 4, f"four steps: {steps}")
                # The box is gone and the screen below it is back.
                self.assertEqual(term.rows(1, 5), ANSWERED)
                self.assertEqual(term.rows(6, 7), ["", ""])
                self.assertEqual(term.row(8), WITH_ERRORS)
                self.assertEqual(term.rows(9, 24), [""] * 16)
                term.send("x")
                self.assertEqual(term.finish(), 0)

    def test_end_signal_while_the_box_shows(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                folder, term = self.start()
                term.until_shown("Unhandled Error #70")
                term.child.kill(number)
                self.assertEqual(term.finish(), 0)
                self.assertNotIn(PAUSE.encode(), bytes(term.raw))
                assert_restored(self, term)

    def test_other_keys_do_not_answer(self):
        folder, term = self.start()
        term.until_shown("Unhandled Error #70")
        term.send("xq7\x1b[A")
        term.pump(0.3)
        self.assertTrue(term.alive())
        self.assertBox(term, "Unhandled Error #70", "Permission denied")
        term.send("n")
        self.assertEqual(term.finish(), 0)


if __name__ == "__main__":
    main()
