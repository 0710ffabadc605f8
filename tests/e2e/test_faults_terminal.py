"""Faults in a real (pseudo) terminal, one table per kind: signals that end the program, end
requests while an assembler never ends, SIGHUP and SIGTERM wherever the run waits, keys typed
before the pause, and a paste of 10,000 characters. Every way out leaves the terminal as the
program found it, and the folder as it was apart from the image and the listing."""

import os
import resource
import signal
import time

from e2e_support import (
    HELLO_CODE,
    HELLO_LISTING_HEX,
    PAUSE,
    SOURCE_MISSING,
    SOURCE_PROMPT,
    SUCCESS,
    VERSION_PROMPT,
    COMPRESSION_PROMPT,
    E2ETestCase,
    RunFolder,
    folder_state,
    main,
    nes_image,
    wait_until,
)
from terminal_support import CTRL_C, Terminal, assert_restored, require_terminal_modules

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
OLD_IMAGE = nes_image(0x6000, 0x6002, b"\xea\x60")
OLD_LISTING = b'10 PRINT "OLD"\r\n'
NEVER_ENDS = "echo $$ > pid; : > started; exec sleep 1000"
WAIT_FOR_GO = ": > started; while [ ! -e go ]; do sleep 0.01; done"
# Signals whose default action ends a program, besides the end requests and the crashes.
ENDING_SIGNALS = [signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                  signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGXFSZ]


class FaultInTerminalTest(E2ETestCase):
    def setUp(self):
        require_terminal_modules()

    def start(self, **kwargs):
        folder = RunFolder(self, image=HELLO_IMAGE, **kwargs)
        folder.write("game.asm", "; source\n")
        return folder

    def terminal(self, folder):
        def defaults():
            # Python ignores SIGXFSZ and its children inherit that; a program started with a
            # signal ignored keeps it ignored. No core file may land in the folder either.
            for number in ENDING_SIGNALS:
                signal.signal(number, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        return Terminal(self, folder, preexec_fn=defaults)

    def test_ending_signals_restore_the_terminal_first(self):
        for number in ENDING_SIGNALS:
            for where in ("answer", "pause"):
                with self.subTest(signal=number.name, where=where):
                    folder = self.start()
                    before = folder_state(folder)
                    term = self.terminal(folder)
                    if where == "answer":
                        term.send("gam")
                        term.until_row(3, SOURCE_PROMPT + "gam")
                    else:
                        term.send("game.asm\r1\r0\r")
                        term.until_paused()
                    term.child.kill(number)
                    term.until(lambda: not term.pump(0.05), "the end of the program")
                    term.child.wait()
                    self.assertEqual(term.child.signalstatus, number, "ended by the signal")
                    assert_restored(self, term)
                    self.assertOnlyOutputsChanged(folder, before, "game.nes", "game.bas")

    def test_end_requests_while_the_assembler_never_ends(self):
        for how in ("Ctrl+C", signal.SIGTERM, signal.SIGHUP):
            with self.subTest(how=str(how)):
                folder = self.start(extra=NEVER_ENDS)
                folder.write("game.nes", OLD_IMAGE)
                folder.write("game.bas", OLD_LISTING)
                before = folder_state(folder)
                term = Terminal(self, folder)
                term.send("game.asm\r1\r0\r")
                self.assertTrue(wait_until(lambda: folder.exists("started")),
                                "the assembler runs")
                term.pump(0.1)
                sent = time.monotonic()
                if how == "Ctrl+C":
                    term.send(CTRL_C)
                else:
                    term.child.kill(how)
                self.assertEqual(term.finish(timeout=5), 0)
                self.assertLess(time.monotonic() - sent, 1.0, "ended within a second")
                self.assertNotIn(PAUSE.encode(), bytes(term.raw))
                assert_restored(self, term)
                pid = int(folder.read("pid"))
                self.assertTrue(wait_until(lambda: not os.path.exists(f"/proc/{pid}"), 2),
                                "the assembler was stopped")
                self.assertOnlyOutputsChanged(folder, before)

    def test_end_signals_wherever_the_run_waits(self):
        rows = [
            # where, keys, the row that shows the run is there
            ("first prompt", "gam", 3, SOURCE_PROMPT + "gam"),
            ("second prompt", "game.asm\r1", 4, VERSION_PROMPT + "1"),
            ("third prompt", "game.asm\r1\r0", 5, COMPRESSION_PROMPT + "0"),
            ("dialog", "game.asm\r1\r0\r", None, "Unhandled Error #70"),
            ("pause", "game.asm\r1\r0\r", 25, PAUSE),
        ]
        for number in (signal.SIGHUP, signal.SIGTERM):
            for where, keys, row, text in rows:
                with self.subTest(signal=number.name, where=where):
                    folder = self.start()
                    if where == "dialog":
                        os.mkdir(folder.path("game.bas"))
                    before = folder_state(folder)
                    term = Terminal(self, folder)
                    term.send(keys)
                    if row is None:
                        term.until_shown(text)
                    else:
                        term.until_row(row, text)
                    term.child.kill(number)
                    self.assertEqual(term.finish(), 0)
                    assert_restored(self, term)
                    if where == "pause":
                        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
                    self.assertOnlyOutputsChanged(folder, before, "game.nes", "game.bas")

    def test_many_keys_typed_before_the_pause_never_end_it(self):
        # More keys than the queue holds, typed while the assembler runs and just before the
        # end-of-run message: none of them, not even one that waited for room, ends the pause.
        for count in (16, 20, 40):
            with self.subTest(count=count):
                folder = self.start(extra=WAIT_FOR_GO)
                term = Terminal(self, folder)
                term.send("game.asm\r1\r0\r")
                self.assertTrue(wait_until(lambda: folder.exists("started")))
                term.pump(0.1)
                term.send("k" * count)
                term.pump(0.02)
                folder.write("go", "")
                term.until_paused()
                term.pump(0.5)
                self.assertTrue(term.alive(), "the pause waits for a fresh key")
                self.assertEqual(term.row(8), SUCCESS)
                term.send("x")
                self.assertEqual(term.finish(), 0)
                assert_restored(self, term)

    def test_paste_of_ten_thousand_characters(self):
        for where in ("first answer", "pause"):
            with self.subTest(where=where):
                folder = self.start()
                before = folder_state(folder)
                term = Terminal(self, folder)
                term.until_row(3, SOURCE_PROMPT.rstrip())
                if where == "first answer":
                    # Taken as the run takes keys: 255 characters, then the paste's Enter.
                    term.send("a" * 10000 + "\r")
                    term.until_paused()
                    answer = SOURCE_PROMPT + "a" * 255
                    self.assertEqual(term.rows(3, 9), [answer[:80], answer[80:160],
                                                       answer[160:240], answer[240:], "", "",
                                                       SOURCE_MISSING])
                    self.assertEqual(term.rows(10, 24), [""] * 15)
                    term.send("x")
                else:
                    term.send("game.asm\r1\r0\r")
                    term.until_paused()
                    term.send("p" * 10000)
                self.assertEqual(term.finish(), 0)
                assert_restored(self, term)
                self.assertOnlyOutputsChanged(folder, before, "game.nes", "game.bas")


if __name__ == "__main__":
    main()
