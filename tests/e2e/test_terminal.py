"""The program in a real (pseudo) terminal: title, prompts, typing, the cursor, the pause, the
ways to end, and the terminal left as it was found."""

import shlex
import signal
import subprocess
import termios
import time

from e2e_support import (
    COMPRESSION_PROMPT,
    HELLO_CODE,
    HELLO_LISTING_HEX,
    PAUSE,
    SOURCE_MISSING,
    SOURCE_PROMPT,
    SUCCESS,
    VERSION_PROMPT,
    E2ETestCase,
    RunFolder,
    answers,
    main,
    nes_image,
    success_screen,
    wait_until,
)
from terminal_support import (
    BACKSPACE,
    BLINKING_UNDERLINE,
    CTRL_C,
    F1,
    TITLE,
    UP,
    Terminal,
    assert_restored,
    require_terminal_modules,
)

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
# The stand-in assembler marks that it runs, then waits for the test's go.
WAIT_FOR_GO = ": > started; while [ ! -e go ]; do sleep 0.01; done"


class TerminalTestCase(E2ETestCase):
    def setUp(self):
        require_terminal_modules()

    def start(self, rows=25, columns=80, **kwargs):
        folder = RunFolder(self, image=HELLO_IMAGE, **kwargs)
        folder.write("game.asm", "")
        return folder, Terminal(self, folder, rows, columns)

    def assertRestored(self, term):
        assert_restored(self, term)


class ConversionInTerminalTest(TerminalTestCase):
    def test_a_whole_conversion(self):
        folder, term = self.start()
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.until(lambda: TITLE.search(bytes(term.raw)), "the title sequence")
        self.assertEqual(term.rows(1, 2), ["", ""])
        # The cursor mark stands right after the prompt, a blinking underline.
        term.until(lambda: not term.screen.cursor.hidden, "the cursor shown")
        self.assertEqual((term.screen.cursor.y, term.screen.cursor.x), (2, len(SOURCE_PROMPT)))
        self.assertIn(BLINKING_UNDERLINE, bytes(term.raw))

        term.send("game.asm\r")
        term.until_row(4, VERSION_PROMPT.rstrip())
        term.send("1\r")
        term.until_row(5, COMPRESSION_PROMPT.rstrip())
        term.send("0\r")
        term.until_paused()
        self.assertEqual(
            term.rows(1, 8),
            ["", "", SOURCE_PROMPT + "game.asm", VERSION_PROMPT + "1", COMPRESSION_PROMPT + "0",
             "", "", SUCCESS],
        )
        self.assertEqual(term.rows(9, 24), [""] * 16)
        term.until(lambda: term.screen.cursor.hidden, "the cursor hidden in the pause")
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX, "complete in the pause")
        self.assertTrue(term.alive())

        term.send("x")
        self.assertEqual(term.finish(), 0)
        self.assertRestored(term)

    def test_other_terminal_types(self):
        # Terminals without the xterm sequences or without an alternate screen still convert
        # and get their modes back.
        for name in ("xterm", "screen", "tmux-256color", "linux", "vt100", "vt220", "rxvt",
                     "ansi"):
            with self.subTest(term=name):
                if subprocess.run(["infocmp", name], capture_output=True).returncode != 0:
                    self.skipTest(f"no terminfo entry for {name}")
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                term = Terminal(self, folder, term=name)
                term.send("game.asm\r1\r0\r")
                term.until_paused()
                self.assertEqual(term.row(8), SUCCESS)
                term.send("x")
                self.assertEqual(term.finish(), 0)
                self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
                local_modes = termios.tcgetattr(term.child.child_fd)[3]
                self.assertTrue(local_modes & termios.ECHO and local_modes & termios.ICANON)
                self.assertFalse(term.screen.cursor.hidden)

    def test_larger_terminal_keeps_the_screen_at_the_top_left(self):
        folder, term = self.start(rows=40, columns=120)
        term.send("missing.asm\r")
        term.until_paused()
        self.assertEqual(term.row(6), SOURCE_MISSING)
        self.assertEqual(term.rows(26, 40), [""] * 15)
        term.send("x")
        self.assertEqual(term.finish(), 0)

    def test_smaller_terminal_still_converts(self):
        # 20 rows: the view follows the cursor's row, so the pause line (row 25) is the
        # terminal's last row and the screen's rows 6 to 25 are shown then.
        folder, term = self.start(rows=20, columns=60)
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("game.asm\r1\r0\r")
        term.until_row(20, PAUSE)
        self.assertEqual(term.row(3), SUCCESS)
        term.send("x")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)


class TypingInTerminalTest(TerminalTestCase):
    def test_refused_key_never_shows(self):
        folder, term = self.start()
        term.send("game.asm\r")
        term.until_row(4, VERSION_PROMPT.rstrip())
        steps = [
            # key, version row afterwards
            ("1", "1"),
            (",", "1"),
            ("0", "10"),
            ("0", "100"),
            ("0", "100"),
            (" ", "100"),
            ("-", "100"),
            (BACKSPACE, "10"),
            (".", "10"),
        ]
        for key, shown in steps:
            before = len(term.raw)
            term.send(key)
            # A key that is taken shows at once; for a refused one, give it time to flash.
            term.until_row(4, VERSION_PROMPT + shown)
            term.pump(0.2)
            self.assertEqual(term.row(4), VERSION_PROMPT + shown, f"after {key!r}")
            if key in ",.-":
                self.assertNotIn(key.encode(), bytes(term.raw[before:]), f"{key!r} drawn")
        term.send("\r")
        term.until_paused()
        self.assertEqual(term.row(7), "Invalid Family Basic value selected!")
        term.send("x")
        self.assertEqual(term.finish(), 0)

    def test_backspace_across_a_wrapped_answer(self):
        folder, term = self.start()
        answer = "".join(chr(ord("a") + i % 26) for i in range(60))
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send(answer)
        first = 80 - len(SOURCE_PROMPT)
        term.until_row(4, answer[first:])
        self.assertEqual(term.row(3), SOURCE_PROMPT + answer[:first])
        self.assertEqual((term.screen.cursor.y, term.screen.cursor.x), (3, len(answer) - first))
        # Backspace as 127 and as 8, across the row boundary.
        for count in range(1, 12):
            term.send(BACKSPACE if count % 2 else "\b")
            left = answer[: len(answer) - count]
            term.until_row(4, left[first:])
            term.until_row(3, SOURCE_PROMPT + left[:first])
        term.send("\r")
        term.until_paused()
        self.assertEqual(term.rows(3, 6), [SOURCE_PROMPT + answer[:49], "", "", SOURCE_MISSING])
        term.send(UP)
        self.assertEqual(term.finish(), 0)

    def test_keys_without_a_code_do_nothing_while_typing(self):
        folder, term = self.start()
        term.until_row(3, SOURCE_PROMPT.rstrip())
        for key in (UP, "\x1b[B", "\x1b[D", "\x1b[C", F1, "\x1b[H", "\x1b[F", "\x1b[2~",
                    "\x1b[3~", "\x1b[5~", "\x1b[6~", "\x1b[15~", "\x1b[24~"):
            term.send(key)
            term.pump(0.05)
        term.send("z")
        term.until_row(3, SOURCE_PROMPT + "z")
        term.send("\r")
        term.until_paused()
        term.send("x")
        self.assertEqual(term.finish(), 0)

    def test_escape_and_control_letters_are_characters_of_a_name(self):
        folder, term = self.start()
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("\x1b")
        term.pump(0.3)  # a lone Escape, told from a key sequence by the pause after it
        term.send("\x01\x1ax")
        term.until_row(3, SOURCE_PROMPT + "\u2190\u263a\u2192x")
        term.send("\t!")
        term.until_row(3, SOURCE_PROMPT + "\u2190\u263a\u2192x    !")
        term.send("\r")
        term.until_paused()
        term.send("x")
        self.assertEqual(term.finish(), 0)


    def test_paste_of_a_long_answer(self):
        # A terminal delivers a paste in one burst: every key is taken up to 255 characters.
        folder, term = self.start()
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("a" * 300 + "\r")
        term.until_paused()
        answer = SOURCE_PROMPT + "a" * 255
        self.assertEqual(term.rows(3, 9),
                         [answer[:80], answer[80:160], answer[160:240], answer[240:], "", "",
                          SOURCE_MISSING])
        term.send("x")
        self.assertEqual(term.finish(), 0)

    def test_answers_typed_before_the_program_takes_the_terminal(self):
        # Typed while the terminal still edits lines (the program not yet started): each Enter
        # reaches the program as the line feed that the line editing made of it.
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        term = Terminal(self, folder, command=["/bin/sh", "-c",
                                               "sleep 0.5; exec " + shlex.quote(folder.binary)])
        term.send("game.asm\x1b[D\x1bOA\r1\r0")  # Left and Up do nothing here
        term.until_row(5, COMPRESSION_PROMPT + "0")
        term.send("\r")
        term.until_paused()
        self.assertEqual(term.rows(3, 8), answers("game.asm", "1", "0")[2:] + ["", "", SUCCESS])
        term.send("x")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)

    def test_control_keys_are_no_signals_in_an_answer(self):
        # Ctrl+Z, Ctrl+S, Ctrl+Q and Ctrl+\ reach the answer as codes 26, 19 and 17 (shown)
        # and 28 (ignored): they neither stop nor freeze the program.
        folder, term = self.start()
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("\x1a\x13\x11\x1cz")
        term.until_row(3, SOURCE_PROMPT + "\u2192\u203c\u25c4z")
        term.send("\r")
        term.until_paused()
        term.send("x")
        self.assertEqual(term.finish(), 0)

    def test_characters_beyond_ascii(self):
        # UTF-8 characters with a code page 437 code are taken; the euro sign has none. Ctrl+G
        # only pauses.
        folder, term = self.start()
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("caf\u00e9 \u20ac\x07\u00bd\u2591\u03c0")
        term.until_row(3, SOURCE_PROMPT + "caf\u00e9 \u00bd\u2591\u03c0")
        term.send("\r")
        term.until_paused()
        term.send("x")
        self.assertEqual(term.finish(), 0)

    def test_resize_redraws_the_screen(self):
        folder, term = self.start()
        term.until_row(3, SOURCE_PROMPT.rstrip())
        term.send("game")
        term.until_row(3, SOURCE_PROMPT + "game")
        term.child.setwinsize(30, 100)
        term.screen.resize(30, 100)
        term.screen.reset()  # forget what was drawn: only the redraw may bring it back
        term.until_row(3, SOURCE_PROMPT + "game")
        term.send(".asm\r1\r0\r")
        term.until_paused()
        self.assertEqual(term.row(8), SUCCESS)
        term.send("x")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)


class PauseInTerminalTest(TerminalTestCase):
    def test_pause_ends_on_any_key(self):
        for key in (UP, F1, "\x1b[19~", "\x1b[6~", "\r", " ", "\x1b", "q"):
            with self.subTest(key=key):
                folder, term = self.start()
                term.until_row(3, SOURCE_PROMPT.rstrip())
                term.send("\r")
                term.until_paused()
                self.assertEqual(term.row(6), SOURCE_MISSING)
                term.until(lambda: term.screen.cursor.hidden, "the cursor hidden")
                self.assertTrue(term.alive())
                term.send(key)
                self.assertEqual(term.finish(), 0)
                self.assertRestored(term)

    def test_keys_typed_before_the_pause_do_not_end_it(self):
        # Typed while the assembler runs, they wait in the queue until the pause drops them.
        folder, term = self.start(extra=WAIT_FOR_GO)
        term.send("game.asm\r1\r0\r")
        self.assertTrue(wait_until(lambda: folder.exists("started")), "the assembler runs")
        term.send("xyz")
        term.pump(0.3)
        folder.write("go", "")
        term.until_paused()
        term.pump(0.5)
        self.assertTrue(term.alive(), "the pause waits for a fresh key")
        term.send("k")
        self.assertEqual(term.finish(), 0)


class EndingInTerminalTest(TerminalTestCase):
    def test_ctrl_c_at_each_prompt(self):
        for typed, row in (("", 3), ("game.asm\r", 4), ("game.asm\r1\r", 5)):
            with self.subTest(typed=typed):
                folder, term = self.start()
                term.send(typed)
                term.until(lambda: term.row(row).startswith(
                    (SOURCE_PROMPT, VERSION_PROMPT, COMPRESSION_PROMPT)[row - 3].rstrip()),
                    "the prompt")
                term.send("ab" if row == 3 else "1")
                term.pump(0.1)
                term.send(CTRL_C)
                self.assertEqual(term.finish(), 0)
                self.assertNotIn(PAUSE.encode(), bytes(term.raw))
                self.assertRestored(term)
                self.assertFalse(folder.exists("game.bas"))

    def test_end_signals_mid_answer(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                folder, term = self.start()
                term.send("gam")
                term.until_row(3, SOURCE_PROMPT + "gam")
                term.child.kill(number)
                self.assertEqual(term.finish(), 0)
                self.assertNotIn(PAUSE.encode(), bytes(term.raw))
                self.assertRestored(term)

    def test_end_signals_in_the_pause(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                folder, term = self.start()
                term.send("game.asm\r1\r0\r")
                term.until_paused()
                term.child.kill(number)
                self.assertEqual(term.finish(), 0)
                self.assertRestored(term)
                self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)

    def test_crash_signal_restores_the_terminal(self):
        folder, term = self.start()
        term.send("gam")
        term.until_row(3, SOURCE_PROMPT + "gam")
        term.child.kill(signal.SIGSEGV)
        self.assertEqual(term.finish(), 0)
        self.assertRestored(term)

    def test_ctrl_c_while_the_assembler_runs(self):
        # The end request stops the assembler: the run ends at once and opens nothing.
        folder, term = self.start(extra=WAIT_FOR_GO)
        term.send("game.asm\r1\r0\r")
        self.assertTrue(wait_until(lambda: folder.exists("started")), "the assembler runs")
        term.send(CTRL_C)
        self.assertEqual(term.finish(timeout=2), 0)
        self.assertNotIn(PAUSE.encode(), bytes(term.raw))
        self.assertFalse(folder.exists("game.nes"), "the assembler was stopped")
        self.assertFalse(folder.exists("game.bas"), "the listing was never opened")
        self.assertRestored(term)

    def test_closing_the_terminal_mid_answer(self):
        folder, term = self.start()
        term.send("gam")
        term.until_row(3, SOURCE_PROMPT + "gam")
        # Close the terminal's master side: the program sees its terminal hang up.
        term.child.ptyproc.fileobj.close()
        end = time.monotonic() + 10
        while term.child.ptyproc.isalive() and time.monotonic() < end:
            time.sleep(0.02)
        self.assertFalse(term.child.ptyproc.isalive(), "the program ends with its terminal")
        self.assertIsNone(term.child.ptyproc.signalstatus)
        self.assertEqual(term.child.ptyproc.exitstatus, 0)


class PipeFrontEndOnATerminalTest(TerminalTestCase):
    def test_terminal_input_with_output_to_a_file(self):
        # Standard output is no terminal: the pipe front end reads the terminal's lines and
        # writes the final screen to the file.
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        term = Terminal(self, folder, command=["/bin/sh", "-c", 'exec "$0" > screen.txt',
                                                folder.binary])
        term.send("game.asm\r")
        term.send("1\r")
        term.send("0\r")
        self.assertTrue(wait_until(lambda: folder.exists("game.bas")
                                   and len(folder.read("game.bas")) == len(HELLO_LISTING_HEX)))
        term.send("x\r")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(folder.read("screen.txt").decode(), success_screen("game.asm", "1", "0"))


if __name__ == "__main__":
    main()
