"""Every path of a run through pipes: the exact final screen, the assembler's arguments and
what each path leaves on disk."""

import os

from e2e_support import (
    ASSEMBLY_FAILED,
    END_BEYOND_RAM,
    HELLO_CODE,
    HELLO_LISTING_HEX,
    HELLO_LISTING_SHORT,
    INVALID_COMPRESSION,
    INVALID_VERSION,
    SOURCE_MISSING,
    SUCCESS,
    E2ETestCase,
    RunFolder,
    expected_listing,
    expected_outcome,
    image_too_short_message,
    listing_too_long_message,
    main,
    nes_image,
    refusal_screen,
    start_address_message,
    success_screen,
    vectors,
    wait_until,
)

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
OLD_LISTING = b"10 PRINT \"OLD\"\r\n"
OLD_IMAGE = nes_image(0x6000, 0x6002, b"\xea\x60")


def two_digit_values(count):
    """count code bytes that are all 16 or more, so each value has two hex digits."""
    return bytes(0x10 + (i * 7) % 0xF0 for i in range(count))


class SuccessTest(E2ETestCase):
    def test_converts_with_both_value_forms(self):
        for compression, listing in (("0", HELLO_LISTING_HEX), ("1", HELLO_LISTING_SHORT)):
            with self.subTest(compression=compression):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "; source\n")
                result = folder.run(f"game.asm\n1\n{compression}\n")
                self.assertScreen(result, success_screen("game.asm", "1", compression))
                self.assertEqual(result.err, "")
                self.assertEqual(folder.assembler_args(), ["-q", "game.asm", "game.nes"])
                self.assertEqual(folder.read("game.bas"), listing)
                self.assertEqual(folder.read("game.nes"), HELLO_IMAGE, "image never changed")

    def test_relative_paths_resolve_in_the_program_folder(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "; source\n")
        elsewhere = folder.path("elsewhere")
        os.mkdir(elsewhere)
        with open(os.path.join(elsewhere, "game.asm"), "w") as decoy:
            decoy.write("; decoy\n")
        result = folder.run("game.asm\n0\n0\n", cwd=elsewhere)
        self.assertScreen(result, success_screen("game.asm", "0", "0"))
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
        self.assertEqual(sorted(os.listdir(elsewhere)), ["game.asm"])

    def test_listing_is_complete_on_disk_while_the_pause_waits(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "; source\n")
        proc = folder.popen()
        try:
            proc.stdin.write(b"game.asm\n1\n0\n")
            proc.stdin.flush()
            listing = folder.path("game.bas")
            complete = wait_until(
                lambda: os.path.exists(listing)
                and os.path.getsize(listing) == len(HELLO_LISTING_HEX)
            )
            self.assertTrue(complete, "listing complete before the pause ends")
            self.assertIsNone(proc.poll(), "the run waits in the pause")
            self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
            proc.stdin.write(b"x")
            proc.stdin.flush()
            out, err = proc.communicate(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(out.decode(), success_screen("game.asm", "1", "0"))
        self.assertEqual(err, b"")

    def test_version_answer_forms_choose_the_capacity(self):
        # 370 two-digit values give a listing of 1985 bytes: too long for v2.1, fine for v3.0.
        image = nes_image(0x6000, 0x6000 + 370, two_digit_values(370))
        listing = expected_listing(image, 0)
        self.assertEqual(len(listing), 1985)
        rows = [
            # typed, shown, too long for the chosen version
            ("0", "0", True),
            ("&", "&", True),
            ("&H", "&H", True),
            ("&o0", "&o0", True),
            ("1", "1", False),
            ("&H1", "&H1", False),
            ("&h01", "&h01", False),
            ("&O1", "&O1", False),
            ('"1"', '"1"', False),
            ("01", "0", True),
            ("&B1", "&", True),
        ]
        for typed, shown, too_long in rows:
            with self.subTest(typed=typed):
                folder = RunFolder(self, image=image)
                folder.write("game.asm", "")
                result = folder.run(f"game.asm\n{typed}\n0\n")
                if too_long:
                    expected = refusal_screen(
                        listing_too_long_message(1985, 1982), "game.asm", shown, "0"
                    )
                else:
                    expected = success_screen("game.asm", shown, "0")
                self.assertScreen(result, expected)
                self.assertEqual(folder.read("game.bas"), listing)


class AnswerRefusalTest(E2ETestCase):
    """Codes 1, 3 and 6: the assembler never runs, and no file appears or changes."""

    def assertNothingTouched(self, folder):
        self.assertIsNone(folder.assembler_args(), "the assembler must not run")
        self.assertEqual(folder.read("old.bas"), OLD_LISTING)
        self.assertEqual(folder.read("old.nes"), OLD_IMAGE)
        self.assertEqual(
            folder.entries(),
            {"quillbrook", "_asm6", "_asm6/asm6", "_asm6/prepared.nes", "game.asm", "a folder",
             "old.asm", "old.bas", "old.nes"},
        )

    def prepared(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        folder.write("old.asm", "")
        folder.write("old.bas", OLD_LISTING)
        folder.write("old.nes", OLD_IMAGE)
        os.mkdir(folder.path("a folder"))
        return folder

    def test_source_that_names_no_file(self):
        rows = [
            # typed, shown
            ("missing.asm", "missing.asm"),
            ("", ""),
            ("a folder", "a folder"),
            ("*.asm", "*.asm"),
            ("game.asm ", "game.asm "),
            (" game.asm", " game.asm"),
            ("GAME.ASM", "GAME.ASM"),
            ("game.asm/", "game.asm/"),
            ("old.nes/../old.asm", "old.nes/../old.asm"),
        ]
        for typed, shown in rows:
            with self.subTest(typed=typed):
                folder = self.prepared()
                result = folder.run(f"{typed}\n1\n0\n")
                self.assertScreen(result, refusal_screen(SOURCE_MISSING, shown))
                self.assertEqual(result.err, "")
                self.assertNothingTouched(folder)

    def test_version_other_than_0_or_1(self):
        rows = [
            # typed, shown
            ("2", "2"),
            ("255", "255"),
            ("256", "25"),
            ("1.0", "10"),
            ("1,0", "10"),
            ("-2", "2"),
            ("&HFF", "&HFF"),
            ("&O400", "&O40"),
            ('"7"', '"7"'),
        ]
        for typed, shown in rows:
            with self.subTest(typed=typed):
                folder = self.prepared()
                result = folder.run(f"old.asm\n{typed}\n0\n")
                self.assertScreen(result, refusal_screen(INVALID_VERSION, "old.asm", shown))
                self.assertEqual(result.err, "")
                self.assertNothingTouched(folder)

    def test_compression_other_than_0_or_1(self):
        for typed, shown in (("2", "2"), ("&O40", "&O40"), ("99", "99"), ("100", "100")):
            with self.subTest(typed=typed):
                folder = self.prepared()
                result = folder.run(f"old.asm\n1\n{typed}\n")
                self.assertScreen(
                    result, refusal_screen(INVALID_COMPRESSION, "old.asm", "1", shown)
                )
                self.assertEqual(result.err, "")
                self.assertNothingTouched(folder)


class AssemblyFailedTest(E2ETestCase):
    """Code 2: checked after the assembler ran, before the image is opened."""

    def test_assembler_that_fails_or_cannot_start(self):
        rows = [
            # name, how the folder is set up, the image afterwards
            ("exits 1", dict(status=1), HELLO_IMAGE),
            ("exits 255", dict(status=255), HELLO_IMAGE),
            ("killed by a signal", dict(extra="kill -9 $$"), OLD_IMAGE),
            ("no assembler at all", dict(assembler="none"), OLD_IMAGE),
            ("not executable", dict(mode=0o644), OLD_IMAGE),
            ("a folder", dict(assembler="none", folder=True), OLD_IMAGE),
        ]
        for name, setup, image_after in rows:
            with self.subTest(name):
                setup = dict(setup)
                mode = setup.pop("mode", None)
                make_folder = setup.pop("folder", False)
                folder = RunFolder(self, image=HELLO_IMAGE, **setup)
                if mode is not None:
                    os.chmod(folder.path("_asm6/asm6"), mode)
                if make_folder:
                    os.mkdir(folder.path("_asm6/asm6"))
                folder.write("game.asm", "")
                folder.write("game.bas", OLD_LISTING)
                folder.write("game.nes", OLD_IMAGE)
                before = os.stat(folder.path("game.bas"))
                result = folder.run("game.asm\n0\n1\n")
                self.assertScreen(result, refusal_screen(ASSEMBLY_FAILED, "game.asm", "0", "1"))
                self.assertEqual(result.err, "")
                self.assertEqual(folder.read("game.bas"), OLD_LISTING, "listing untouched")
                self.assertEqual(os.stat(folder.path("game.bas")).st_mtime_ns, before.st_mtime_ns)
                self.assertEqual(folder.read("game.nes"), image_after, "image as the assembler left it")

    def test_failed_assembly_with_no_image_creates_none(self):
        folder = RunFolder(self, status=1)
        folder.write("game.asm", "")
        result = folder.run("game.asm\n0\n0\n")
        self.assertScreen(result, refusal_screen(ASSEMBLY_FAILED, "game.asm", "0", "0"))
        self.assertEqual(folder.assembler_args(), ["-q", "game.asm", "game.nes"])
        self.assertFalse(folder.exists("game.nes"))
        self.assertFalse(folder.exists("game.bas"))


class RamWindowTest(E2ETestCase):
    """Codes 5 and 7, and the edges of the window that still pass."""

    def test_window_checks(self):
        rows = [
            # version, image, message (None: success), expected listing on success
            (1, nes_image(0x8000, 0x8006), start_address_message(0x8000)),
            (0, b"", image_too_short_message(0)),
            (1, nes_image(0x5FFF, 0x6006), start_address_message(0x5FFF)),
            (0, nes_image(0x5FF0, 0x6000), start_address_message(0x5FF0)),
            (0, nes_image(0x67BF, 0x67BF), start_address_message(0x67BF)),
            (1, nes_image(0x6FF7, 0x6FF7), start_address_message(0x6FF7)),
            (0, nes_image(0xFFFF, 0x0000), start_address_message(0xFFFF)),
            (0, nes_image(0x6000, 0x67BF), END_BEYOND_RAM),
            (1, nes_image(0x6000, 0x6FF7), END_BEYOND_RAM),
            (0, nes_image(0x6010, 0x6000), END_BEYOND_RAM),
            (0, nes_image(0x6001, 0x6000), END_BEYOND_RAM),
            (1, nes_image(0x6000, 0xFFFF), END_BEYOND_RAM),
            (0, nes_image(0x67BE, 0x67BE), None),
            (1, nes_image(0x6FF6, 0x6FF6), None),
            (0, nes_image(0x6000, 0x6000), None),
            (1, nes_image(0x6FF0, 0x6FF6, b"\x01\x02\x03\x04\x05\x06"), None),
        ]
        for version, image, message in rows:
            start = vectors(image)[0]
            with self.subTest(version=version, start=hex(start), message=message):
                folder = RunFolder(self, image=image)
                folder.write("game.asm", "")
                folder.write("game.bas", OLD_LISTING)
                result = folder.run(f"game.asm\n{version}\n0\n")
                if message is None:
                    self.assertScreen(result, success_screen("game.asm", str(version), "0"))
                    self.assertEqual(folder.read("game.bas"), expected_listing(image, 0))
                else:
                    self.assertScreen(
                        result, refusal_screen(message, "game.asm", str(version), "0")
                    )
                    self.assertEqual(folder.read("game.bas"), OLD_LISTING, "listing untouched")
                self.assertEqual(result.err, "")
                self.assertEqual(folder.read("game.nes"), image, "image never changed")

    def test_image_that_the_assembler_did_not_write(self):
        # Status 0 but no image: a failed assembly, and no file is created.
        folder = RunFolder(self)
        folder.write("game.asm", "")
        result = folder.run("game.asm\n0\n0\n")
        self.assertScreen(result, refusal_screen(ASSEMBLY_FAILED, "game.asm", "0", "0"))
        self.assertEqual(result.err, "")
        self.assertFalse(folder.exists("game.nes"))
        self.assertFalse(folder.exists("game.bas"))

    def test_refusal_without_an_old_listing_leaves_it_empty(self):
        folder = RunFolder(self, image=nes_image(0x8000, 0x8006))
        folder.write("game.asm", "")
        result = folder.run("game.asm\n1\n0\n")
        self.assertScreen(
            result, refusal_screen(start_address_message(0x8000), "game.asm", "1", "0")
        )
        self.assertEqual(folder.read("game.bas"), b"")

    def test_image_lengths(self):
        # Shorter than the header and $6000-$FFFF: refused with its length, before the vectors
        # are read (the vectors a cut image still holds are not used). Longer: read as always,
        # whatever follows $FFFF.
        rows = [
            (0, image_too_short_message(0)),
            (22, image_too_short_message(22)),
            (32784, image_too_short_message(32784)),
            (40975, image_too_short_message(40975)),
            (40976, SUCCESS),
            (49168, SUCCESS),
        ]
        for length, message in rows:
            with self.subTest(length=length):
                image = nes_image(0x6000, 0x6006, HELLO_CODE)[:length]
                image += bytes(range(256)) * ((length - len(image)) // 256 + 1)
                image = image[:length]
                self.assertEqual(len(image), length)
                folder = RunFolder(self, image=image)
                folder.write("game.asm", "")
                result = folder.run("game.asm\n1\n0\n")
                if message == SUCCESS:
                    self.assertScreen(result, success_screen("game.asm", "1", "0"))
                    self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
                else:
                    self.assertEqual(message, expected_outcome(image, 1, 0)[0])
                    self.assertScreen(result, refusal_screen(message, "game.asm", "1", "0"))
                    self.assertEqual(folder.read("game.bas"), b"")
                self.assertEqual(result.err, "")
                self.assertEqual(folder.read("game.nes"), image)

    def test_code_7_message_wraps_onto_a_second_row(self):
        folder = RunFolder(self, image=nes_image(0x6000, 0x7000))
        folder.write("game.asm", "")
        result = folder.run("game.asm\n1\n1\n")
        rows = result.out.split("\n")
        self.assertEqual(rows[7], END_BEYOND_RAM[:80])
        self.assertEqual(rows[8], END_BEYOND_RAM[80:])
        self.assertScreen(
            result, refusal_screen(END_BEYOND_RAM, "game.asm", "1", "1")
        )


class ListingSizeTest(E2ETestCase):
    """Code 4: the listing is measured after its CALL line, and stays on disk when too long."""

    def test_listing_sizes_at_the_limit(self):
        rows = [
            # code bytes, version, compression, listing length, accepted
            (369, 0, 0, 1980, True),
            (370, 0, 0, 1985, False),
            (370, 0, 1, None, True),
            (764, 1, 0, None, True),
            (765, 1, 0, None, False),
        ]
        for count, version, compression, length, accepted in rows:
            with self.subTest(count=count, version=version, compression=compression):
                image = nes_image(0x6000, 0x6000 + count, two_digit_values(count))
                listing = expected_listing(image, compression)
                if length is not None:
                    self.assertEqual(len(listing), length)
                folder = RunFolder(self, image=image)
                folder.write("game.asm", "")
                result = folder.run(f"game.asm\n{version}\n{compression}\n")
                v, c = str(version), str(compression)
                if accepted:
                    self.assertScreen(result, success_screen("game.asm", v, c))
                else:
                    capacity = 1982 if version == 0 else 4086
                    message = listing_too_long_message(len(listing), capacity)
                    self.assertScreen(result, refusal_screen(message, "game.asm", v, c))
                self.assertEqual(result.err, "")
                self.assertEqual(folder.read("game.bas"), listing, "complete listing stays")
                self.assertEqual(folder.read("game.nes"), image)

    def test_1985_byte_listing_message(self):
        image = nes_image(0x6000, 0x6000 + 370, two_digit_values(370))
        folder = RunFolder(self, image=image)
        folder.write("game.asm", "")
        result = folder.run("game.asm\n0\n0\n")
        self.assertIn("Output file is $7C1 bytes! It must be $7BE bytes or less.\n", result.out)
        self.assertEqual(len(folder.read("game.bas")), 1985)

    def test_line_numbers_and_chunks(self):
        rows = [
            # code bytes: the first words of every line
            (48, ["1 POKE &H6000", "2 CALL &H6000"]),
            (49, ["1 POKE &H6000", "2 POKE &H6030", "3 CALL &H6000"]),
            (96, ["1 POKE &H6000", "2 POKE &H6030", "3 CALL &H6000"]),
            (480, [f"{n} POKE &H{0x6000 + 48 * (n - 1):X}" for n in range(1, 11)]
             + ["11 CALL &H6000"]),
        ]
        for count, heads in rows:
            with self.subTest(count=count):
                code = bytes(i % 256 for i in range(count))
                image = nes_image(0x6000, 0x6000 + count, code)
                folder = RunFolder(self, image=image)
                folder.write("game.asm", "")
                result = folder.run("game.asm\n1\n0\n")
                self.assertEqual(result.status, 0)
                listing = folder.read("game.bas")
                self.assertEqual(listing, expected_listing(image, 0))
                lines = listing.decode().split("\r\n")
                self.assertEqual(lines[-1], "")
                self.assertEqual([line.split(",")[0] for line in lines[:-1]], heads)


if __name__ == "__main__":
    main()
