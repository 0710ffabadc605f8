"""Input that no careful user types: long answers, every byte value, floods, a closed or empty
standard input, end signals while the run waits. Every run exits with status 0 and prints
nothing but its screen (and the dialogs it shows)."""

import array
import fcntl
import os
import random
import signal
import subprocess
import termios
import time

from e2e_support import (
    HELLO_CODE,
    HELLO_LISTING_HEX,
    HELLO_LISTING_SHORT,
    INVALID_COMPRESSION,
    INVALID_VERSION,
    SOURCE_MISSING,
    SOURCE_PROMPT,
    E2ETestCase,
    RunFolder,
    answers,
    glyph,
    main,
    nes_image,
    refusal_screen,
    screen,
    success_screen,
    wait_until,
)

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
ABANDONED_AT_SOURCE = screen("", "", SOURCE_PROMPT, pause=False)
# Every byte but the two line ends, in order.
ALL_BYTES = bytes(b for b in range(256) if b not in (10, 13))


def main_thread_waits(pid):
    """True while the run's thread sleeps on its key wait, a poll of the input (not in a step,
    not starting)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/wchan") as f:
            wchan = f.read()
    except OSError:
        return False
    return "poll" in wchan


def unread_input(proc):
    waiting = array.array("i", [0])
    fcntl.ioctl(proc.stdin.fileno(), termios.FIONREAD, waiting)
    return waiting[0]


def wait_for_key_wait(test, proc):
    """Waits until the run has taken every key written so far and waits for the next."""
    test.assertTrue(wait_until(lambda: unread_input(proc) == 0), "the keys were read")
    settled = 0

    def settled_twice():
        nonlocal settled
        settled = settled + 1 if main_thread_waits(proc.pid) else 0
        return settled >= 5

    test.assertTrue(wait_until(settled_twice, timeout=10, step=0.02), "the run waits for a key")


class LongAnswerTest(E2ETestCase):
    def test_answer_stops_at_255_characters(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        result = folder.run("a" * 300 + "\n1\n0\n")
        self.assertScreen(result, refusal_screen(SOURCE_MISSING, "a" * 255))
        self.assertEqual(result.err, "")

    def test_255_character_path_with_more_typed(self):
        # The 256th and later characters are not taken: the first 255 name the file.
        source = "d" * 100 + "/" + "f" * 150 + ".asm"
        self.assertEqual(len(source), 255)
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write(source, "")
        result = folder.run(source + "x" * 45 + "\n1\n0\n")
        self.assertScreen(result, success_screen(source, "1", "0"))
        self.assertEqual(folder.assembler_args(), ["-q", source, source[:-4] + ".nes"])
        self.assertEqual(folder.read(source[:-4] + ".bas"), HELLO_LISTING_HEX)

    def test_backspace_after_the_last_character_taken(self):
        # Backspace after the refused 256th removes the 255th.
        folder = RunFolder(self, image=HELLO_IMAGE)
        result = folder.run("b" * 256 + "\b" + "\n")
        self.assertScreen(result, refusal_screen(SOURCE_MISSING, "b" * 254))

    def test_long_byte_answers(self):
        rows = [
            # keys, shown at the version prompt
            ("1" + "0" * 299, "100"),
            ("2" * 300, "222"),
            ("&H" + "F" * 300, "&HFF"),
            ("&O" + "7" * 300, "&O77"),
            ("9" + "x" * 300, "9"),
        ]
        for keys, shown in rows:
            with self.subTest(shown=shown):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                result = folder.run("game.asm\n" + keys + "\n0\n")
                self.assertScreen(result, refusal_screen(INVALID_VERSION, "game.asm", shown))
                self.assertIsNone(folder.assembler_args())


class EveryByteTest(E2ETestCase):
    def test_every_byte_in_the_source_answer(self):
        # Byte 0 is no key; 7 pauses; 8 removes the 6; the Tab after five characters types
        # three spaces; 11, 12 and 28 to 31 do nothing; the comma is refused; every other
        # code, Escape and the bytes that are no UTF-8 included, is taken as itself.
        typed = [1, 2, 3, 4, 5, 32, 32, 32] + list(range(14, 28))
        typed += [c for c in range(32, 256) if c != 44]
        shown = "".join(glyph(c) for c in typed)
        folder = RunFolder(self, image=HELLO_IMAGE)
        result = folder.run(ALL_BYTES + b"\r\n")
        self.assertScreen(result, refusal_screen(SOURCE_MISSING, shown))
        self.assertEqual(result.err, "")
        self.assertIsNone(folder.assembler_args())

    def test_every_byte_in_the_byte_answers(self):
        # Of all the bytes, a number takes only the opening quote, the ampersand, H, a and b.
        rows = [
            (b"game.asm\n" + ALL_BYTES + b"\n0\n", answers("game.asm", '"&Hab'), INVALID_VERSION),
            (b"game.asm\n1\n" + ALL_BYTES + b"\n", answers("game.asm", "1", '"&Hab'),
             INVALID_COMPRESSION),
        ]
        for keys, lines, message in rows:
            with self.subTest(message=message):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                result = folder.run(keys)
                self.assertScreen(result, screen(*lines, "", "", message, "", ""))
                self.assertEqual(result.err, "")
                self.assertIsNone(folder.assembler_args())

    def test_every_byte_as_a_dialog_answer(self):
        # N comes before Y and no line end is among them: the dialog is answered No.
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        os.mkdir(folder.path("game.bas"))
        result = folder.run(b"game.asm\n1\n0\n" + ALL_BYTES)
        self.assertScreen(result, screen(*answers("game.asm", "1", "0"), pause=False))
        self.assertEqual(result.err.count("Unhandled Error #"), 1)

    def test_utf8_characters_become_their_codes(self):
        rows = [
            # keys, what the screen shows
            ("\u00e9\u00c7\u00bd\u2592\u03c0", "\u00e9\u00c7\u00bd\u2592\u03c0"),
            ("\u263a\u2302", "\u263a\u2302"),
            ("a\u20acb\U0001f600c\u4e2dd", "abcd"),
            ("\x1b[A", "\u2190[A"),
        ]
        for keys, shown in rows:
            with self.subTest(shown=shown):
                folder = RunFolder(self, image=HELLO_IMAGE)
                result = folder.run(keys + "\n")
                self.assertScreen(result, refusal_screen(SOURCE_MISSING, shown))

    def test_line_end_forms(self):
        # A line feed, a carriage return, and a carriage return with its line feed: one Enter
        # each; a line feed before a carriage return makes two.
        rows = [
            ("game.asm\r1\r\n0\n", ("game.asm", "1", "0"), HELLO_LISTING_HEX),
            ("game.asm\r\n1\r0\r", ("game.asm", "1", "0"), HELLO_LISTING_HEX),
            ("game.asm\n\r1\n", ("game.asm", "", "1"), HELLO_LISTING_SHORT),
            ("game.asm\r\r1\n", ("game.asm", "", "1"), HELLO_LISTING_SHORT),
        ]
        for keys, shown, listing in rows:
            with self.subTest(keys=keys):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                result = folder.run(keys)
                self.assertScreen(result, success_screen(*shown))
                self.assertEqual(folder.read("game.bas"), listing)


class FloodTest(E2ETestCase):
    def test_flood_after_the_answers(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        result = folder.run(b"game.asm\n1\n0\n" + b"z\n" * 100000)
        self.assertScreen(result, success_screen("game.asm", "1", "0"))
        self.assertEqual(result.err, "")
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)

    def test_flood_without_a_line_end(self):
        # The end of the input ends the answer: its first 255 characters name no file.
        folder = RunFolder(self, image=HELLO_IMAGE)
        result = folder.run(b"q" * 200000)
        self.assertScreen(result, refusal_screen(SOURCE_MISSING, "q" * 255))
        self.assertEqual(result.err, "")

    def test_flood_of_random_bytes(self):
        generator = random.Random(6502)
        for round_number in range(5):
            keys = bytes(generator.randrange(256) for _ in range(50000))
            with self.subTest(round=round_number):
                folder = RunFolder(self, image=HELLO_IMAGE)
                result = folder.run(keys)
                self.assertEqual(result.status, 0)
                self.assertEqual(result.err, "")
                rows = result.out.split("\n")
                self.assertEqual(rows[-1], "")
                self.assertLessEqual(len(rows) - 1, 25)
                self.assertTrue(all(len(row) <= 80 for row in rows))
                self.assertEqual(rows[24], "Press any key to continue")
                self.assertIn(SOURCE_MISSING, rows)


class StandardStreamsTest(E2ETestCase):
    def test_closed_empty_and_null_input(self):
        rows = [
            ("closed", dict(stdin=subprocess.DEVNULL, preexec_fn=lambda: os.close(0))),
            ("empty", dict()),
            ("/dev/null", dict(stdin=subprocess.DEVNULL)),
        ]
        for name, how in rows:
            with self.subTest(name):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                result = folder.run(b"", **how)
                self.assertScreen(result, ABANDONED_AT_SOURCE)
                self.assertEqual(result.err, "")
                self.assertIsNone(folder.assembler_args())

    def test_input_from_a_file_and_from_a_folder(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        answers_file = folder.write("answers.txt", "game.asm\n1\n0\n")
        with open(answers_file, "rb") as keys:
            result = folder.run(b"", stdin=keys)
        self.assertScreen(result, success_screen("game.asm", "1", "0"))
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
        # A folder opens for reading but cannot be read: an input that has ended.
        descriptor = os.open(folder.root, os.O_RDONLY)
        try:
            result = folder.run(b"", stdin=descriptor)
        finally:
            os.close(descriptor)
        self.assertScreen(result, ABANDONED_AT_SOURCE)
        self.assertEqual(result.err, "")

    def test_input_ends_at_each_prompt(self):
        # An input that ends at a line end abandons the next prompt; one that ends within a
        # line gives that line its Enter first.
        rows = [
            ("game.asm\n", screen(*answers("game.asm", ""), pause=False)),
            ("game.asm\n1\n", screen(*answers("game.asm", "1", ""), pause=False)),
            ("game.asm", screen(*answers("game.asm", ""), pause=False)),
            ("game.asm\n1", screen(*answers("game.asm", "1", ""), pause=False)),
        ]
        for keys, expected in rows:
            with self.subTest(keys=keys):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                result = folder.run(keys)
                self.assertScreen(result, expected)
                self.assertIsNone(folder.assembler_args())
                self.assertFalse(folder.exists("game.bas"))

    def test_last_answer_without_its_line_end_is_taken(self):
        rows = [
            ("game.asm\n1\n0", "\n"),
            ("game.asm\r1\r0", "\r"),
            ("game.asm\r\n1\r\n0", "\r\n"),
        ]
        for keys, line_end in rows:
            with self.subTest(line_end=line_end):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                result = folder.run(keys)
                self.assertScreen(result, success_screen("game.asm", "1", "0"))
                self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
                self.assertEqual(result.err, "")

    def test_pictures_of_the_editing_codes_are_no_keys(self):
        # The pause, Backspace, Tab, line feed and Enter pictures are typed as nothing; the other
        # pictures of control codes are their codes, shown as the pictures they are.
        editing = "\u2022\u25d8\u25cb\u25d9\u266a"
        others = "".join(glyph(code) for code in (1, 2, 3, 4, 5, 6, 14, 15, 16, 24, 27, 127))
        folder = RunFolder(self, image=HELLO_IMAGE)
        name = "a" + editing + others + "b.asm"
        shown = "a" + others + "b.asm"
        folder.write(shown, "")
        result = folder.run(name + "\n1\n0\n")
        self.assertScreen(result, success_screen(shown, "1", "0"))
        self.assertEqual(folder.read(shown[:-4] + ".bas"), HELLO_LISTING_HEX)

    def test_output_pipe_without_a_reader(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            folder = RunFolder(self, image=HELLO_IMAGE)
            folder.write("game.asm", "")
            proc = subprocess.Popen([folder.binary], stdin=subprocess.PIPE, stdout=write_end,
                                    stderr=subprocess.PIPE)
        finally:
            os.close(write_end)
        _, err = proc.communicate(b"game.asm\n1\n0\n", timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, b"")
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)

    def test_closed_output_and_error(self):
        def close_output():
            os.close(1)
            os.close(2)

        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        result = folder.run(b"game.asm\n1\n0\n", preexec_fn=close_output)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.out, "")
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
        # A dialog written to a closed standard error still takes its answer.
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        os.mkdir(folder.path("game.bas"))
        result = folder.run(b"game.asm\n1\n0\n" + b"y" * 12, preexec_fn=close_output)
        self.assertEqual(result.status, 0)
        self.assertEqual((result.out, result.err), ("", ""))


class SignalTest(E2ETestCase):
    """SIGTERM, SIGINT and SIGHUP end the run at once, wherever it waits, with status 0."""

    def signalled(self, folder, keys, number):
        proc = folder.popen()
        try:
            proc.stdin.write(keys)
            proc.stdin.flush()
            if keys.endswith(b"\n1\n0\n"):  # the pause comes after the conversion
                listing = folder.path("game.bas")
                self.assertTrue(wait_until(lambda: os.path.exists(listing)
                                           and os.path.getsize(listing) > 0))
            wait_for_key_wait(self, proc)
            proc.send_signal(number)
            out, err = proc.communicate(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        return proc.returncode, out.decode(), err.decode()

    def test_signal_at_each_prompt_and_in_the_pause(self):
        rows = [
            (b"", ABANDONED_AT_SOURCE),
            (b"game", screen("", "", SOURCE_PROMPT + "game", pause=False)),
            (b"game.asm\n", screen(*answers("game.asm", ""), pause=False)),
            (b"game.asm\n1\n&H", screen(*answers("game.asm", "1", "&H"), pause=False)),
            (b"game.asm\n1\n0\n", success_screen("game.asm", "1", "0")),
        ]
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for keys, expected in rows:
                with self.subTest(signal=number.name, keys=keys):
                    folder = RunFolder(self, image=HELLO_IMAGE)
                    folder.write("game.asm", "")
                    status, out, err = self.signalled(folder, keys, number)
                    self.assertEqual(status, 0)
                    self.assertEqual(out.split("\n"), expected.split("\n"))
                    self.assertEqual(err, "")

    def test_signal_while_the_assembler_runs(self):
        # The assembler is stopped and the run ends at once, before opening anything.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                folder = RunFolder(
                    self, image=HELLO_IMAGE,
                    extra=": > started; while [ ! -e go ]; do sleep 0.01; done")
                folder.write("game.asm", "")
                proc = folder.popen()
                try:
                    proc.stdin.write(b"game.asm\n1\n0\n")
                    proc.stdin.flush()
                    self.assertTrue(wait_until(lambda: folder.exists("started")))
                    proc.send_signal(number)
                    out, err = proc.communicate(timeout=5)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.communicate()
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(out.decode(), screen(*answers("game.asm", "1", "0"), pause=False))
                self.assertEqual(err, b"")
                self.assertFalse(folder.exists("game.nes"), "the assembler was stopped")
                self.assertFalse(folder.exists("game.bas"), "the listing was never opened")

    def test_signal_while_a_dialog_waits(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        os.mkdir(folder.path("game.bas"))
        proc = folder.popen()
        try:
            proc.stdin.write(b"game.asm\n1\n0\n")
            proc.stdin.flush()
            shown = b""
            while not shown.endswith(b"Continue?\n"):
                chunk = os.read(proc.stderr.fileno(), 4096)
                self.assertTrue(chunk, "the dialog appears")
                shown += chunk
            proc.send_signal(signal.SIGTERM)
            out, err = proc.communicate(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(out.decode(), screen(*answers("game.asm", "1", "0"), pause=False))
        self.assertEqual(shown.decode().split("\n")[0], "Unhandled Error #70")
        self.assertEqual(err, b"")


if __name__ == "__main__":
    main()
