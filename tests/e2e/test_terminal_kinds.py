"""The program on the terminals a user may have: TERM unset, a TERM the system does not know,
TERM=dumb, and terminals with fewer rows than the screen; and the code-2 screen with the real
assembler's own error lines, in a terminal and through a pipe."""

import os

from e2e_support import (
    ASSEMBLY_FAILED,
    COMPRESSION_PROMPT,
    HELLO_CODE,
    HELLO_LISTING_HEX,
    PAUSE,
    SOURCE_PROMPT,
    SUCCESS,
    VERSION_PROMPT,
    E2ETestCase,
    RunFolder,
    answers,
    main,
    nes_image,
    screen,
    success_screen,
)
from terminal_support import Terminal, require_terminal_modules

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)

# A source whose lines 7 and 8 name symbols that nothing defines.
TWO_ERRORS = """    .db "NES", $1A, 1, 0, 0, 0
    .dsb 8
    .org $6000
start:
    lda #$01
    sta $2000
    jmp nowhere
    lda elsewhere
end:
    .org $FFFA
    .dw end, start, 0
"""
ERROR_LINES = [
    "game.asm:7: error: undefined symbol 'nowhere'",
    "game.asm:8: error: undefined symbol 'elsewhere'",
]


def two_error_lines():
    return answers("game.asm", "1", "0") + ["", "", ASSEMBLY_FAILED] + ERROR_LINES + ["", ""]


class AssemblerErrorsTest(E2ETestCase):
    def test_both_errors_under_the_message_through_a_pipe(self):
        folder = RunFolder(self, assembler="real")
        folder.write("game.asm", TWO_ERRORS)
        result = folder.run("game.asm\n1\n0\n")
        self.assertScreen(result, screen(*two_error_lines()))
        self.assertEqual(result.err, "")
        self.assertFalse(folder.exists("game.bas"))

    def test_both_errors_under_the_message_in_a_terminal(self):
        require_terminal_modules()
        folder = RunFolder(self, assembler="real")
        folder.write("game.asm", TWO_ERRORS)
        term = Terminal(self, folder)
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("game.asm\r1\r0\r")
        term.until_row(25, PAUSE)
        self.assertEqual(term.rows(1, 12), two_error_lines())
        term.send("x")
        self.assertEqual(term.finish(), 0)

    def test_control_codes_in_the_error_lines_are_pictures(self):
        # A stand-in that writes a bell, a backspace, a tab, a form feed, an escape sequence, a
        # carriage return and UTF-8: all shown as their pictures and letters, none acted on.
        folder = RunFolder(self, status=1, extra=(
            "printf 'a\\007b\\010c\\td\\014e\\033[2Jf\\rg caf\\303\\251 \\342\\202\\254\\n' >&2"))
        folder.write("game.asm", "")
        result = folder.run("game.asm\n1\n0\n")
        shown = "a\u2022b\u25d8c\u25cbd\u2640e\u2190[2Jf\u266ag caf\u00e9 ?"
        lines = answers("game.asm", "1", "0") + ["", "", ASSEMBLY_FAILED, shown, "", ""]
        self.assertScreen(result, screen(*lines))


class TerminalKindsTest(E2ETestCase):
    def setUp(self):
        require_terminal_modules()

    def whole_conversion(self, term_name):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        term = Terminal(self, folder, term=term_name)
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("game.asm\r")
        term.until_row(4, VERSION_PROMPT.rstrip())
        term.send("1\r0\r")
        term.until_row(25, PAUSE)
        expected = success_screen("game.asm", "1", "0").split("\n")[:-1]
        self.assertEqual(term.rows(1, 25), expected)
        term.send("x")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
        return term

    def test_no_term_and_an_unknown_term_are_driven_as_a_vt100(self):
        for name in (None, "xterm-unknown", "no-such-terminal"):
            with self.subTest(term=name):
                term = self.whole_conversion(name)
                self.assertNotIn(b"Error opening terminal", bytes(term.raw))

    def test_a_dumb_terminal_gets_the_pipe_front_end_and_a_note(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        term = Terminal(self, folder, term="dumb")
        term.until_shown("cannot move the cursor")
        term.send("game.asm\r1\r0\r")
        term.until_shown("0")
        term.send("\x04")  # the end of the input ends the pause
        self.assertEqual(term.finish(), 0)
        raw = bytes(term.raw).decode("utf-8")
        self.assertNotIn("\x1b", raw, "no escape sequence")
        lines = raw.replace("\r\n", "\n").split("\n")
        self.assertEqual(
            lines[0],
            "quillbrook: the terminal (TERM=dumb) cannot move the cursor; the answers are read "
            "as lines and the screen is written when the run ends.")
        # The echo of the typed lines, then the final screen as a pipe writes it.
        dump = "\n".join(lines[4:])
        self.assertEqual(dump, success_screen("game.asm", "1", "0"))
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)


class SmallTerminalTest(E2ETestCase):
    def setUp(self):
        require_terminal_modules()

    def test_the_cursor_row_stays_in_sight(self):
        # (rows, keys, what each terminal row then shows from the top)
        rows = [
            (4, "", ["", "", SOURCE_PROMPT.rstrip(), ""]),
            (4, "game.asm\r", ["", "", SOURCE_PROMPT + "game.asm", VERSION_PROMPT.rstrip()]),
            (4, "game.asm\r1\r", ["", SOURCE_PROMPT + "game.asm", VERSION_PROMPT + "1",
                                  COMPRESSION_PROMPT.rstrip()]),
            (20, "game.asm\r1\r0\r", ["", "", SUCCESS] + [""] * 16 + [PAUSE]),
        ]
        for height, keys, shown in rows:
            with self.subTest(rows=height, keys=keys):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                term = Terminal(self, folder, rows=height, columns=60)
                term.send(keys)
                term.until(lambda: term.rows(1, height) == [r[:60] for r in shown],
                           f"the rows {shown}")
                term.send("\x03")
                self.assertEqual(term.finish(), 0)

    def test_a_dialog_stays_in_sight(self):
        # The listing is a folder: its open fails with 70 and the box asks whether to go on.
        for height in (12, 16, 20):
            with self.subTest(rows=height):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                os.mkdir(folder.path("game.bas"))
                term = Terminal(self, folder, rows=height)
                term.send("game.asm\r1\r0\r")
                term.until_shown("Unhandled Error #70")
                term.until_shown("Continue?")
                term.until_shown("[ Yes ]")
                self.assertIn("\u255a", term.text(), "the box's bottom edge")
                term.send("n")
                self.assertEqual(term.finish(), 0)


if __name__ == "__main__":
    main()
