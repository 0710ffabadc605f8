"""The font generator on edited copies of unifont.hex: a 16-pixel-wide glyph becomes 8 wide by
OR-ing neighbouring pixel pairs, a missing glyph fails the build, and the blanks stay blank
whatever the font draws for them.

    generator_test.py GENERATOR UNIFONT_HEX
"""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR, UNIFONT = sys.argv[1], sys.argv[2]

# Rows of a wide test glyph for U+0041 ('A', code 65) and what each must become.
WIDE_ROWS = [0xF00F, 0x0180, 0x8001, 0x4002, 0xFFFF, 0x0000, 0x3C3C, 0xAAAA,
             0x5555, 0x0001, 0x8000, 0x0660, 0x1008, 0x0000, 0xC003, 0x0FF0]
NARROW_ROWS = [0xC3, 0x18, 0x81, 0x81, 0xFF, 0x00, 0x66, 0xFF,
               0xFF, 0x01, 0x80, 0x3C, 0x42, 0x00, 0x81, 0x3C]


def unifont_lines():
    with open(UNIFONT, encoding="ascii") as f:
        return f.read().splitlines()


def replaced(lines, code_point, digits):
    """lines with the glyph of code_point replaced (None: left out)."""
    key = f"{code_point:04X}:"
    out = [line for line in lines if not line.startswith(key)]
    if digits is not None:
        out.append(key + digits)
    return out


class GeneratorTest(unittest.TestCase):
    def generate(self, lines):
        folder = tempfile.mkdtemp(prefix="qb-font-")
        self.addCleanup(lambda: [os.remove(os.path.join(folder, n)) for n in os.listdir(folder)]
                        and os.rmdir(folder))
        source = os.path.join(folder, "unifont.hex")
        with open(source, "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")
        outputs = [os.path.join(folder, name) for name in ("font.cpp", "font.raw", "chars.txt")]
        done = subprocess.run([GENERATOR, source, *outputs], capture_output=True, text=True)
        raw = b""
        if done.returncode == 0:
            with open(outputs[1], "rb") as f:
                raw = f.read()
        return done, raw

    def test_wide_glyph_narrowed_by_pixel_pairs(self):
        wide = "".join(f"{row:04X}" for row in WIDE_ROWS)
        done, raw = self.generate(replaced(unifont_lines(), 0x41, wide))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(list(raw[65 * 16 : 66 * 16]), NARROW_ROWS)

    def test_missing_glyph_fails(self):
        done, _ = self.generate(replaced(unifont_lines(), 0x263A, None))  # code 1's smiley
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("U+263A", done.stderr)

    def test_blanks_stay_blank(self):
        done, raw = self.generate(replaced(unifont_lines(), 0x20, "FF" * 16))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(raw[0:16], bytes(16))
        self.assertEqual(raw[32 * 16 : 33 * 16], bytes(16))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
