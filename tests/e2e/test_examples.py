"""The shipped examples through the real bundled assembler: hello.asm gives its known listings;
for every other example the expected outcome and listing are worked out here from the image the
assembler wrote (its vectors and code bytes), independently of the program."""

import glob
import os
import shutil

from e2e_support import (
    EXAMPLES,
    HELLO_LISTING_HEX,
    HELLO_LISTING_SHORT,
    SUCCESS,
    E2ETestCase,
    RunFolder,
    expected_outcome,
    main,
    refusal_screen,
    success_screen,
    vectors,
)


def example(name):
    return os.path.join(EXAMPLES, name)


class ReadmeExampleTest(E2ETestCase):
    def test_readme_shows_the_code_of_the_shipped_hello(self):
        readme = os.path.join(os.path.dirname(EXAMPLES), "README.md")
        source = example("hello.asm")
        if not os.path.exists(readme) or not os.path.exists(source):
            self.skipTest("README.md and examples/hello.asm are needed")
        with open(readme) as f:
            text = f.read()
        after = text[text.index("The code part of [`examples/hello.asm`]"):].split("\n")
        after = after[next(i for i, line in enumerate(after) if line.startswith("    ")):]
        block = []
        for line in after:
            if line and not line.startswith("    "):
                break
            block.append(line[4:])
        while block and block[-1] == "":
            block.pop()
        with open(source) as f:
            lines = f.read().rstrip("\n").split("\n")
        first = next(i for i, line in enumerate(lines) if line.lstrip().startswith(".db"))
        self.assertEqual(block, lines[first:])


class ExamplesTest(E2ETestCase):
    def convert(self, source, version, compression):
        """Runs the real assembler and the program on a copy of source in examples/."""
        folder = RunFolder(self, assembler="real")
        os.mkdir(folder.path("examples"))
        name = "examples/" + os.path.basename(source)
        shutil.copy(source, folder.path(name))
        result = folder.run(f"{name}\n{version}\n{compression}\n")
        return folder, name, result

    def test_hello(self):
        source = example("hello.asm")
        if not os.path.exists(source):
            self.skipTest("examples/hello.asm is not there yet")
        rows = [
            # version, compression, listing
            (0, 0, HELLO_LISTING_HEX),
            (1, 0, HELLO_LISTING_HEX),
            (0, 1, HELLO_LISTING_SHORT),
            (1, 1, HELLO_LISTING_SHORT),
        ]
        for version, compression, listing in rows:
            with self.subTest(version=version, compression=compression):
                folder, name, result = self.convert(source, version, compression)
                self.assertScreen(result, success_screen(name, str(version), str(compression)))
                self.assertEqual(result.err, "")
                self.assertEqual(folder.read("examples/hello.bas"), listing)
                image = folder.read("examples/hello.nes")
                self.assertEqual(vectors(image), (0x6000, 0x6006))

    def test_every_other_example(self):
        sources = sorted(
            path for path in glob.glob(example("*.asm")) if os.path.basename(path) != "hello.asm"
        )
        if not sources:
            self.skipTest("no other example yet")
        for source in sources:
            for version in (0, 1):
                for compression in (0, 1):
                    with self.subTest(os.path.basename(source), version=version,
                                      compression=compression):
                        self.check_example(source, version, compression)

    def check_example(self, source, version, compression):
        folder, name, result = self.convert(source, version, compression)
        stem = name[:-4]
        self.assertTrue(folder.exists(stem + ".nes"), "the assembler wrote the image")
        image = folder.read(stem + ".nes")
        message, listing = expected_outcome(image, version, compression)
        v, c = str(version), str(compression)
        if message == SUCCESS:
            self.assertScreen(result, success_screen(name, v, c))
        else:
            self.assertScreen(result, refusal_screen(message, name, v, c))
        self.assertEqual(result.err, "")
        self.assertEqual(folder.read(stem + ".bas"), listing)


if __name__ == "__main__":
    main()
