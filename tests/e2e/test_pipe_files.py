"""File requests that fail in ways the run does not test for: the Yes/No dialog on standard
error, No ending at once, Yes going on with every later request on the failed file number.

Root ignores file modes, so the read-only and write-only cases run the program as nobody; a
folder, a dangling link, a FIFO and the devices /dev/null and /dev/full work for any user.
"""

import os

from e2e_support import (
    ASSEMBLY_FAILED,
    HELLO_CODE,
    HELLO_LISTING_HEX,
    WITH_ERRORS,
    E2ETestCase,
    RunFolder,
    answers,
    dialog,
    file_mode,
    main,
    nes_image,
    refusal_screen,
    screen,
    success_screen,
)

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
OLD_LISTING = b"10 PRINT \"OLD\"\r\n"
KEYS = "game.asm\n1\n0\n"
ANSWERED = answers("game.asm", "1", "0")
# Yes to more dialogs than any run shows.
ALL_YES = "y" * 12


def permission_denied():
    return dialog(70, "Permission denied")


def bad_number():
    return dialog(52, "Bad file name or number")


# The listing could not be opened and the user went on: each request on its number fails (the
# POKE line, the CALL line, the size check), and the run ends with code 9.
LISTING_LOST = [bad_number(), bad_number(), bad_number()]
LISTING_LOST_MESSAGE = WITH_ERRORS
# The image could not be opened and the user went on: the listing took its number.
IMAGE_LOST_READS = [dialog(54, "Bad file mode")] * 4


class UnopenableListingTest(E2ETestCase):
    """The listing cannot be opened; the image is fine."""

    def cases(self):
        def folder_at_listing(folder):
            os.mkdir(folder.path("game.bas"))
            return dialog(70, "Permission denied")

        def read_only_listing(folder):
            folder.write("game.bas", OLD_LISTING)
            os.chmod(folder.path("game.bas"), 0o444)
            folder.run_unprivileged()
            return dialog(70, "Permission denied")

        def link_into_a_missing_folder(folder):
            os.symlink("nowhere/game.bas", folder.path("game.bas"))
            return dialog(76, "Path not found")

        def fifo_without_reader(folder):
            os.mkfifo(folder.path("game.bas"))
            return dialog(68, "Device unavailable")

        return [
            ("a folder at the listing path", folder_at_listing),
            ("a read-only listing", read_only_listing),
            ("a link into a missing folder", link_into_a_missing_folder),
            ("a FIFO without a reader", fifo_without_reader),
        ]

    def prepared(self, setup):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        expected = setup(folder)
        path = folder.path("game.bas")
        if os.path.islink(path):
            before = os.readlink(path)
        elif os.path.isfile(path):
            before = folder.read("game.bas")
        else:
            before = None
        return folder, expected, before

    def assertListingUntouched(self, folder, before):
        path = folder.path("game.bas")
        if os.path.islink(path):
            self.assertEqual(os.readlink(path), before)
            self.assertFalse(os.path.exists(os.path.join(folder.root, "nowhere")))
        elif before is not None:
            self.assertEqual(folder.read("game.bas"), before)

    def test_no_ends_at_once(self):
        for name, setup in self.cases():
            with self.subTest(name):
                folder, expected, before = self.prepared(setup)
                result = folder.run(KEYS + "n" + ALL_YES)
                self.assertScreen(result, screen(*ANSWERED, pause=False))
                self.assertDialogs(result, [expected])
                self.assertListingUntouched(folder, before)
                self.assertEqual(folder.read("game.nes"), HELLO_IMAGE)

    def test_yes_goes_on_and_every_later_request_fails(self):
        for name, setup in self.cases():
            with self.subTest(name):
                folder, expected, before = self.prepared(setup)
                result = folder.run(KEYS + ALL_YES)
                self.assertScreen(
                    result, refusal_screen(LISTING_LOST_MESSAGE, "game.asm", "1", "0")
                )
                steps = self.assertDialogs(result, [expected] + LISTING_LOST)
                self.assertEqual(len(set(steps)), len(steps), f"one step each: {steps}")
                self.assertListingUntouched(folder, before)
                self.assertEqual(folder.read("game.nes"), HELLO_IMAGE)

    def test_dialog_answers_in_input_order(self):
        # Keys that are neither y nor n are skipped; Enter is Yes; the end of input is No, after
        # the Enter that ends a last line without its line end.
        rows = [
            # keys after the answers, dialogs shown, whether the run reached the pause
            ("xyz" + "\n" * 12, 4, True),
            ("Y" * 12, 4, True),
            ("yyN", 3, False),
            ("y", 3, False),
            ("", 1, False),
            ("q!7", 2, False),
            ("q!7\n", 2, False),
        ]
        for keys, shown, paused in rows:
            with self.subTest(keys=keys):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                os.mkdir(folder.path("game.bas"))
                result = folder.run(KEYS + keys)
                self.assertDialogs(result, ([permission_denied()] + LISTING_LOST)[:shown])
                if paused:
                    expected = refusal_screen(LISTING_LOST_MESSAGE, "game.asm", "1", "0")
                else:
                    expected = screen(*ANSWERED, pause=False)
                self.assertScreen(result, expected)


class UnopenableImageTest(E2ETestCase):
    def test_folder_at_the_image_path(self):
        # The assembler leaves a folder where its image should be.
        for keys, shown in (("n", 1), (ALL_YES, 5)):
            with self.subTest(keys=keys):
                folder = RunFolder(self, extra='mkdir "$3"')  # writes no image
                folder.write("game.asm", "")
                folder.write("game.bas", OLD_LISTING)
                result = folder.run(KEYS + keys)
                self.assertDialogs(result, [permission_denied()] + IMAGE_LOST_READS[: shown - 1])
                if shown == 1:
                    self.assertScreen(result, screen(*ANSWERED, pause=False))
                    self.assertEqual(folder.read("game.bas"), OLD_LISTING, "never opened")
                else:
                    self.assertScreen(result, refusal_screen(WITH_ERRORS, "game.asm", "1", "0"))
                    self.assertEqual(folder.read("game.bas"), OLD_LISTING, "refused, never cut")
                self.assertTrue(os.path.isdir(folder.path("game.nes")))

    def test_folder_at_the_image_path_before_the_assembler(self):
        # A folder that the assembler cannot replace is no image of this run: code 2.
        folder = RunFolder(self)
        folder.write("game.asm", "")
        os.mkdir(folder.path("game.nes"))
        folder.write("game.bas", OLD_LISTING)
        result = folder.run(KEYS)
        self.assertScreen(result, refusal_screen(ASSEMBLY_FAILED, "game.asm", "1", "0"))
        self.assertEqual(result.err, "")
        self.assertEqual(folder.read("game.bas"), OLD_LISTING)
        self.assertTrue(os.path.isdir(folder.path("game.nes")))

    def test_source_folder_gone_after_assembly(self):
        # The assembler removes the source's folder, so its image is gone: a failed assembly.
        for extra in ("rm -rf sub", "rm -rf sub && : > sub"):
            with self.subTest(extra=extra):
                folder = RunFolder(self, image=HELLO_IMAGE, extra=extra)
                folder.write("sub/game.asm", "")
                result = folder.run("sub/game.asm\n1\n0\n" + ALL_YES)
                self.assertEqual(result.err, "")
                self.assertScreen(
                    result, refusal_screen(ASSEMBLY_FAILED, "sub/game.asm", "1", "0")
                )
                self.assertFalse(os.path.isdir(folder.path("sub")))

    def test_read_only_image_is_still_read(self):
        # The assembler leaves its image read-only.
        folder = RunFolder(self, extra='cat _asm6/made.nes > "$3"; chmod 444 "$3"')
        folder.write("_asm6/made.nes", HELLO_IMAGE)
        folder.write("game.asm", "")
        folder.run_unprivileged()
        result = folder.run(KEYS)
        self.assertScreen(result, success_screen("game.asm", "1", "0"))
        self.assertEqual(result.err, "")
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
        self.assertEqual(folder.read("game.nes"), HELLO_IMAGE)
        self.assertEqual(file_mode(folder.path("game.nes")), 0o444)

    def test_write_only_image_cannot_be_read(self):
        # The assembler leaves its image write-only.
        for keys, shown in (("n", 1), (ALL_YES, 4)):
            with self.subTest(keys=keys):
                folder = RunFolder(self, extra='cat _asm6/made.nes > "$3"; chmod 222 "$3"')
                folder.write("_asm6/made.nes", HELLO_IMAGE)
                folder.write("game.asm", "")
                folder.run_unprivileged()
                result = folder.run(KEYS + keys)
                self.assertDialogs(result, [dialog(75, "Path/File access error")] * shown)
                if shown == 1:
                    self.assertScreen(result, screen(*ANSWERED, pause=False))
                else:
                    self.assertScreen(result, refusal_screen(WITH_ERRORS, "game.asm", "1", "0"))
                    self.assertEqual(folder.read("game.bas"), b"")
                os.chmod(folder.path("game.nes"), 0o644)
                self.assertEqual(folder.read("game.nes"), HELLO_IMAGE)

    def test_unwritable_folder(self):
        # Neither the image nor the listing can be created in a folder without write access:
        # the assembler leaves no image, a failed assembly.
        folder = RunFolder(self)
        folder.write("game.asm", "")
        folder.run_unprivileged()
        os.chmod(folder.root, 0o555)
        result = folder.run(KEYS + "n")
        self.assertEqual(result.err, "")
        self.assertScreen(result, refusal_screen(ASSEMBLY_FAILED, "game.asm", "1", "0"))
        self.assertFalse(folder.exists("game.nes"))
        self.assertFalse(folder.exists("game.bas"))


class DeviceListingTest(E2ETestCase):
    def test_fifo_with_a_reader_receives_the_listing(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        os.mkfifo(folder.path("game.bas"))
        reader = os.open(folder.path("game.bas"), os.O_RDONLY | os.O_NONBLOCK)
        received = bytearray()
        try:
            result = folder.run(KEYS)
            while True:
                try:
                    chunk = os.read(reader, 4096)
                except BlockingIOError:
                    break
                if not chunk:
                    break
                received += chunk
        finally:
            os.close(reader)
        # A FIFO holds nothing, so its length is 0: the size check passes.
        self.assertScreen(result, success_screen("game.asm", "1", "0"))
        self.assertEqual(result.err, "")
        self.assertEqual(bytes(received), HELLO_LISTING_HEX)

    def test_listing_linked_to_dev_null(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        os.symlink("/dev/null", folder.path("game.bas"))
        result = folder.run(KEYS)
        self.assertScreen(result, success_screen("game.asm", "1", "0"))
        self.assertEqual(result.err, "")
        self.assertEqual(os.readlink(folder.path("game.bas")), "/dev/null")
        self.assertTrue(os.path.exists("/dev/null") and not os.path.isfile("/dev/null"))

    def test_listing_linked_to_a_full_device(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full here")
        full = dialog(75, "Path/File access error")
        for keys, shown in (("n", 1), (ALL_YES, 2)):
            with self.subTest(keys=keys):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "")
                os.symlink("/dev/full", folder.path("game.bas"))
                result = folder.run(KEYS + keys)
                steps = self.assertDialogs(result, [full] * shown)
                self.assertEqual(len(set(steps)), shown, "POKE line and CALL line: two steps")
                if shown == 1:
                    self.assertScreen(result, screen(*ANSWERED, pause=False))
                else:
                    # Nothing was written, and the run says so.
                    self.assertScreen(result, refusal_screen(WITH_ERRORS, "game.asm", "1", "0"))


if __name__ == "__main__":
    main()
