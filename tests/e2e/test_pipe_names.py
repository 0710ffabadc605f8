"""File names as the user types them: each path reaches the assembler as exactly one argument,
no shell ever reads it, a path that starts with "-" is never an option, and the image and
listing paths replace the extension of the file name."""

import os
import shutil
import subprocess
import tempfile

from e2e_support import (
    HELLO_CODE,
    HELLO_LISTING_HEX,
    E2ETestCase,
    RunFolder,
    main,
    nes_image,
    success_screen,
)

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
HELLO_SOURCE = os.path.join(os.environ.get("QB_EXAMPLES", ""), "hello.asm")

# Names typed exactly as they stand on disk.
NAMES = [
    "my game.asm",
    "  two  blanks  .asm",
    "a;b.asm",
    "a&b.asm",
    "a && touch pwned.asm",
    "x; touch pwned; y.asm",
    "$(touch pwned).asm",
    "`touch pwned`.asm",
    "a | touch pwned.asm",
    "it's.asm",
    "say \"hi\".asm",
    "'$HOME' \"$PATH\".asm",
    "back\\slash.asm",
    "*.asm",
    "-q.asm",
    "--help.asm",
    "100%.asm",
    "caf\u00e9 \u00fcber.asm",
    "sub dir/$(touch pwned)/game.asm",
]


def derived(value, extension):
    """The path with the extension of its file name replaced (or extension appended)."""
    name_start = max(value.rfind("/"), value.rfind("\\")) + 1
    dot = value.rfind(".")
    stem = value[:dot] if dot > name_start else value
    return stem + extension


def argument(path):
    """How a path reaches the assembler: never as an option."""
    return "./" + path if path.startswith("-") else path


class NamesTest(E2ETestCase):
    def run_name(self, on_disk, typed, value, assembler="stand-in"):
        folder = RunFolder(self, assembler=assembler, image=HELLO_IMAGE)
        if assembler == "real":
            with open(HELLO_SOURCE, "rb") as source:
                folder.write(on_disk, source.read())
        else:
            folder.write(on_disk, "; source\n")
        start = tempfile.mkdtemp(prefix="qb-e2e-start-")
        self.addCleanup(shutil.rmtree, start, True)
        result = folder.run(typed + "\n1\n0\n", cwd=start)
        self.assertScreen(result, success_screen(typed, "1", "0"))
        self.assertEqual(result.err, "")
        image, listing = derived(value, ".nes"), derived(value, ".bas")
        self.assertEqual(folder.read(listing), HELLO_LISTING_HEX)
        self.assertTrue(folder.exists(image), "the image went to its one path")
        if assembler == "stand-in":
            self.assertEqual(folder.assembler_args(), ["-q", argument(value), argument(image)])
            self.assertEqual(folder.read(image), HELLO_IMAGE)
        pwned = [name for name in folder.entries() if os.path.basename(name) == "pwned"]
        self.assertEqual(pwned, [], "nothing but the assembler ran")
        self.assertEqual(os.listdir(start), [])
        return folder

    def test_each_path_is_one_argument(self):
        for name in NAMES:
            with self.subTest(name=name):
                self.run_name(name, name, name)

    def test_typed_forms_of_a_name(self):
        rows = [
            # on disk, typed, shown, value
            ("x, y.asm", '"x, y.asm"', '"x, y.asm"', "x, y.asm"),
            ("x, y.asm", '"x, y.asm', '"x, y.asm', "x, y.asm"),
            ("game.asm", "game,.asm", "game.asm", "game.asm"),
            ("game.asm", '"game.asm"', '"game.asm"', "game.asm"),
            ("game.asm", '"game.asm"x', '"game.asm"', "game.asm"),
            ('a"b.asm', 'a"b.asm', 'a"b.asm', 'a"b.asm'),
            ("caf.asm", "caf\u20ac.asm", "caf.asm", "caf.asm"),
        ]
        for on_disk, typed, shown, value in rows:
            with self.subTest(typed=typed):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write(on_disk, "")
                result = folder.run(typed + "\n1\n0\n")
                self.assertScreen(result, success_screen(shown, "1", "0"))
                self.assertEqual(folder.assembler_args(), ["-q", value, derived(value, ".nes")])
                self.assertEqual(folder.read(derived(value, ".bas")), HELLO_LISTING_HEX)

    def test_tab_in_a_name_types_spaces_to_the_next_stop(self):
        # Two characters, then a Tab: six spaces up to the eighth character.
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("ga      me.asm", "")
        result = folder.run("ga\tme.asm\n1\n0\n")
        self.assertScreen(result, success_screen("ga      me.asm", "1", "0"))
        self.assertEqual(
            folder.assembler_args(), ["-q", "ga      me.asm", "ga      me.nes"]
        )

    def test_extension_of_the_file_name_is_replaced(self):
        rows = [
            # source, image, listing
            ("game.asm", "game.nes", "game.bas"),
            ("prog.s", "prog.nes", "prog.bas"),
            ("abcd", "abcd.nes", "abcd.bas"),
            ("abc", "abc.nes", "abc.bas"),
            ("a.s", "a.nes", "a.bas"),
            ("game", "game.nes", "game.bas"),
            ("game.asm ", "game.nes", "game.bas"),
            ("sub/x", "sub/x.nes", "sub/x.bas"),
            ("ab/x", "ab/x.nes", "ab/x.bas"),
            ("work/a.s", "work/a.nes", "work/a.bas"),
            ("work/abc", "work/abc.nes", "work/abc.bas"),
            ("work.d/abc", "work.d/abc.nes", "work.d/abc.bas"),
            ("sub/abc.def", "sub/abc.nes", "sub/abc.bas"),
            (".hidden", ".hidden.nes", ".hidden.bas"),
            ("sub/.hidden.asm", "sub/.hidden.nes", "sub/.hidden.bas"),
            ("x.tar.asm", "x.tar.nes", "x.tar.bas"),
        ]
        for source, image, listing in rows:
            with self.subTest(source=source):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write(source, "")
                result = folder.run(source + "\n1\n0\n")
                self.assertScreen(result, success_screen(source, "1", "0"))
                self.assertEqual(folder.assembler_args(), ["-q", source, image])
                self.assertEqual(folder.read(listing), HELLO_LISTING_HEX)
                self.assertEqual(folder.read(image), HELLO_IMAGE)
                self.assertEqual(
                    folder.entries() - {"quillbrook", "_asm6", "_asm6/asm6", "_asm6/prepared.nes",
                                        "args.txt", os.path.dirname(source)},
                    {source, image, listing}, "no file beside them, none a folder up")

    def test_absolute_path(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        source = folder.write("abs dir/$(touch pwned) game.asm", "")
        result = folder.run(source + "\n0\n1\n")
        self.assertScreen(result, success_screen(source, "0", "1"))
        self.assertEqual(folder.assembler_args(), ["-q", source, source[:-4] + ".nes"])
        self.assertFalse(os.path.exists(os.path.join(folder.root, "abs dir", "pwned")))

    def test_real_assembler_takes_such_names(self):
        if not os.path.exists(HELLO_SOURCE):
            self.skipTest("examples/hello.asm is not there yet")
        for name in ("my game.asm", "$(touch pwned); `touch pwned` & it's.asm", "--help", "-l",
                     "-q.asm"):
            with self.subTest(name=name):
                self.run_name(name, name, name, assembler="real")


class ProgramFolderTest(E2ETestCase):
    def test_program_folder_with_odd_characters(self):
        for below in ("my folder", "a;b & $(touch pwned)/`x` 'q'", "caf\u00e9/\u00fcber"):
            with self.subTest(below=below):
                folder = RunFolder(self, image=HELLO_IMAGE, below=below)
                folder.write("game.asm", "")
                result = folder.run("game.asm\n1\n0\n")
                self.assertScreen(result, success_screen("game.asm", "1", "0"))
                self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
                everything = os.listdir(folder.top)
                self.assertNotIn("pwned", everything)

    def test_started_through_a_symbolic_link(self):
        # The program's own folder is where the file itself lies, not where the link is.
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "")
        links = tempfile.mkdtemp(prefix="qb-e2e-links-")
        self.addCleanup(shutil.rmtree, links, True)
        with open(os.path.join(links, "game.asm"), "w") as decoy:
            decoy.write("; decoy\n")
        link = os.path.join(links, "quillbrook")
        os.symlink(folder.binary, link)
        proc = subprocess.run([link], input=b"game.asm\n1\n0\n", capture_output=True,
                              cwd=links, timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.stdout.decode(), success_screen("game.asm", "1", "0"))
        self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)
        self.assertEqual(sorted(os.listdir(links)), ["game.asm", "quillbrook"])


if __name__ == "__main__":
    main()
