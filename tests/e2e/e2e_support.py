"""Shared pieces of the end-to-end tests of the real quillbrook binary.

Each test lays out a fresh folder as a user installs the program: the quillbrook binary with
`_asm6/asm6` beside it, either the real bundled assembler or a stand-in shell script that
records its arguments, writes a prepared image and ends with a chosen status. The program makes
its own folder the current directory, so every relative path of a run lands in that folder.

The expected screens, listings and outcomes are computed here from first principles (prompts,
blank lines, the 80-column wrap, the image layout) and never by the program's own code.
"""

import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

QUILLBROOK = os.environ.get("QUILLBROOK", "")
ASM6 = os.environ.get("QB_ASM6", "")
EXAMPLES = os.environ.get("QB_EXAMPLES", "")

SOURCE_PROMPT = "Assembly File (example.asm): "
VERSION_PROMPT = "Family Basic Version? (0 = v2.1 or less / 1 = v3.0): "
COMPRESSION_PROMPT = "POKE Compression? (0 = '&Hxx' / 1 = '&xx'): "
PAUSE = "Press any key to continue"
SUCCESS = "File created successfully!"
SOURCE_MISSING = "Input file does not exist!"
ASSEMBLY_FAILED = "Assembly failed! Check the source file and the assembler at _asm6/asm6."
INVALID_VERSION = "Invalid Family Basic value selected!"
INVALID_COMPRESSION = "Invalid compression value selected!"
SOURCE_OVERWRITTEN = "Input file would be overwritten! Rename it to end in .asm."
WITH_ERRORS = "File created with errors! Check the listing."
END_BEYOND_RAM = (
    "Attempting to POKE data beyond available RAM boundary! Adjust the RESET vector address."
)

ROWS = 25
COLUMNS = 80
RAM_BASE = 0x6000
FULL_IMAGE_LENGTH = 16 + 0x10000 - RAM_BASE  # 40976
NMI_SLOT = 0xFFFA
RESET_SLOT = 0xFFFC
HELLO_CODE = bytes([0xA9, 0x01, 0x8D, 0x00, 0x20, 0x60])
HELLO_LISTING_HEX = b"1 POKE &H6000,&HA9,&H1,&H8D,&H0,&H20,&H60\r\n2 CALL &H6000\r\n"
HELLO_LISTING_SHORT = b"1 POKE &6000,&A9,&1,&8D,&0,&20,&60\r\n2 CALL &6000\r\n"
RUN_TIMEOUT = 30


def start_address_message(address):
    return f"CALL address ${address:X} outside of RAM space! Adjust the BASE address to $6000."


def image_too_short_message(length):
    return f"Image file is ${length:X} bytes! It must hold $6000-$FFFF after a 16-byte header."


def listing_too_long_message(length, capacity):
    return f"Output file is ${length:X} bytes! It must be ${capacity:X} bytes or less."


def ram_capacity(version):
    return 1982 if version == 0 else 4086


# --- screens -------------------------------------------------------------------------------


def screen_rows(*lines):
    """The rows that the given output lines fill from row 1, each line wrapping at column 80."""
    rows = []
    for line in lines:
        while len(line) > COLUMNS:
            rows.append(line[:COLUMNS])
            line = line[COLUMNS:]
        rows.append(line)
    return rows


def dump(rows):
    """Rows as the pipe front end writes them: no trailing blanks, no trailing empty rows."""
    rows = [row.rstrip(" ") for row in rows]
    while rows and rows[-1] == "":
        rows.pop()
    return "".join(row + "\n" for row in rows)


def screen(*lines, pause=True):
    """The final screen of a run whose output lines are lines, with or without the pause."""
    rows = screen_rows(*lines)
    if not pause:
        if len(rows) > ROWS:
            raise ValueError("output scrolls; give the visible lines")
        return dump(rows)
    if len(rows) > ROWS - 1:
        raise ValueError("output reaches the pause row; give the visible lines")
    return dump(rows + [""] * (ROWS - 1 - len(rows)) + [PAUSE])


def answers(source, version=None, compression=None):
    """The two blank lines and the answer lines of a run."""
    lines = ["", "", SOURCE_PROMPT + source]
    if version is not None:
        lines.append(VERSION_PROMPT + version)
    if compression is not None:
        lines.append(COMPRESSION_PROMPT + compression)
    return lines


def success_screen(source, version, compression):
    return screen(*answers(source, version, compression), "", "", SUCCESS)


def refusal_screen(message, source, version=None, compression=None):
    return screen(*answers(source, version, compression), "", "", message, "", "")


# --- images and listings -------------------------------------------------------------------


def image_offset(address):
    """0-based offset in the image file of the byte of address."""
    return address - RAM_BASE + 16


def nes_image(reset, nmi, code=b"", at=None, length=FULL_IMAGE_LENGTH, irq=0):
    """An image as the assembler lays it out: 16-byte header, bytes of 0x6000-0xFFFF."""
    image = bytearray(b"NES\x1a" + bytes(12) + bytes(FULL_IMAGE_LENGTH - 16))
    start = reset if at is None else at
    image[image_offset(start) : image_offset(start) + len(code)] = code
    for slot, value in ((NMI_SLOT, nmi), (RESET_SLOT, reset), (0xFFFE, irq)):
        image[image_offset(slot)] = value & 0xFF
        image[image_offset(slot) + 1] = (value >> 8) & 0xFF
    return bytes(image[:length])


def _byte_at(image, position):
    """The byte at the 1-based position; 0 beyond the end of the file."""
    return image[position - 1] if 1 <= position <= len(image) else 0


def vectors(image):
    """(start, end): the RESET and NMI vector values of the image."""
    end = _byte_at(image, 40971) | _byte_at(image, 40972) << 8
    start = _byte_at(image, 40973) | _byte_at(image, 40974) << 8
    return start, end


def expected_listing(image, compression):
    """The listing of an image whose vectors pass both RAM window checks."""
    start, end = vectors(image)
    count = (end - start) % 0x10000
    first = start - (RAM_BASE - 17)
    values = [_byte_at(image, first + i) for i in range(count)]
    chunks = [values[i : i + 48] for i in range(0, count, 48)] or [[]]
    prefix = "&H" if compression == 0 else "&"
    lines = []
    address = start
    for number, chunk in enumerate(chunks, 1):
        lines.append(
            f"{number} POKE {prefix}{address:X}" + "".join(f",{prefix}{v:X}" for v in chunk)
        )
        address = (address + 48) % 0x10000
    lines.append(f"{len(chunks) + 1} CALL {prefix}{start:X}")
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def expected_outcome(image, version, compression):
    """(message, listing): what a run on this image must report and leave as the listing."""
    capacity = ram_capacity(version)
    window_end = RAM_BASE + capacity
    if len(image) < FULL_IMAGE_LENGTH:
        return image_too_short_message(len(image)), b""
    start, end = vectors(image)
    count = (end - start) % 0x10000
    if start > window_end or start < RAM_BASE:
        return start_address_message(start), b""
    if start + count > window_end:
        return END_BEYOND_RAM, b""
    listing = expected_listing(image, compression)
    if len(listing) > capacity:
        return listing_too_long_message(len(listing), capacity), listing
    return SUCCESS, listing


# --- run folders ---------------------------------------------------------------------------

STAND_IN = """#!/bin/sh
# Stand-in for the assembler: its argument count, then each argument on a line of its own.
# Its own housekeeping says nothing on standard error, which the run shows after code 2.
{{ {{ printf '%s\\n' "$#"; for a in "$@"; do printf '%s\\n' "$a"; done; }} > args.txt; }} 2>/dev/null
{extra}
if [ -f _asm6/prepared.nes ]; then {{ cat _asm6/prepared.nes > "$3"; }} 2>/dev/null; fi
exit {status}
"""


class Result:
    def __init__(self, status, out, err):
        self.status = status
        self.raw_out = out
        self.raw_err = err
        self.out = out.decode("utf-8", "surrogateescape")
        self.err = err.decode("utf-8", "surrogateescape")


def dialog(number, description, line=None):
    """The lines a dialog writes to standard error; line None matches any step number."""
    return (f"Unhandled Error #{number}", line, description, "Continue?")


class RunFolder:
    """A fresh folder holding quillbrook and its _asm6/asm6, removed when the test ends."""

    def __init__(self, test, assembler="stand-in", image=None, status=0, extra="",
                 below=None):
        if not QUILLBROOK or not os.path.exists(QUILLBROOK):
            raise unittest.SkipTest("QUILLBROOK does not name the built program")
        self.top = tempfile.mkdtemp(prefix="qb-e2e-")
        test.addCleanup(self._remove)
        # The program's own folder; below names a folder path inside the temporary one.
        self.root = os.path.join(self.top, below) if below else self.top
        os.makedirs(self.root, exist_ok=True)
        self.prefix = []  # a command that runs the program, e.g. as another user
        self.binary = os.path.join(self.root, "quillbrook")
        shutil.copy2(QUILLBROOK, self.binary)
        self.asm_folder = os.path.join(self.root, "_asm6")
        os.mkdir(self.asm_folder)
        if assembler == "real":
            shutil.copy2(ASM6, os.path.join(self.asm_folder, "asm6"))
        elif assembler == "stand-in":
            self.stand_in(image, status, extra)
        elif assembler != "none":
            raise ValueError(assembler)

    def _remove(self):
        for folder, subfolders, _ in os.walk(self.top):
            for name in subfolders:
                path = os.path.join(folder, name)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        shutil.rmtree(self.top, ignore_errors=True)

    def stand_in(self, image=None, status=0, extra=""):
        script = os.path.join(self.asm_folder, "asm6")
        with open(script, "w") as f:
            f.write(STAND_IN.format(status=status, extra=extra))
        os.chmod(script, 0o755)
        prepared = os.path.join(self.asm_folder, "prepared.nes")
        if image is not None:
            self.write("_asm6/prepared.nes", image)
        elif os.path.exists(prepared):
            os.remove(prepared)

    def run_unprivileged(self):
        """Runs the program as nobody from now on, so that file modes count as for a user.

        Root ignores permissions; as another user the folder is handed over to that user.
        Skips the test where no user can be switched to.
        """
        if os.geteuid() != 0:
            return
        setpriv = shutil.which("setpriv")
        prefix = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"]
        if setpriv is None or subprocess.run(prefix + ["true"]).returncode != 0:
            raise unittest.SkipTest("cannot run as an unprivileged user here")
        for folder, subfolders, files in os.walk(self.top):
            for name in [folder] + [os.path.join(folder, n) for n in subfolders + files]:
                os.lchown(name, 65534, 65534)
        # The temporary folder must be reachable for that user too.
        reachable = subprocess.run(
            prefix + ["/bin/sh", "-c", 'test -x "$0" && test -w "$1"', self.binary, self.root])
        if reachable.returncode != 0:
            raise unittest.SkipTest("the temporary folder is out of reach for nobody")
        self.prefix = prefix

    def path(self, name):
        return os.path.join(self.root, name)

    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.lexists(self.path(name))

    def assembler_args(self):
        """The arguments the stand-in got, or None when it never ran."""
        if not self.exists("args.txt"):
            return None
        lines = self.read("args.txt").decode("utf-8", "surrogateescape").split("\n")
        count = int(lines[0])
        return lines[1 : 1 + count]

    def entries(self):
        """Every name in the folder, below the program's own files."""
        found = set()
        for folder, subfolders, files in os.walk(self.root):
            for name in subfolders + files:
                found.add(os.path.relpath(os.path.join(folder, name), self.root))
        return found

    def popen(self, cwd=None, **kwargs):
        return subprocess.Popen(
            self.prefix + [self.binary],
            stdin=kwargs.pop("stdin", subprocess.PIPE),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            cwd=cwd or tempfile.gettempdir(),
            **kwargs,
        )

    def run(self, keys, cwd=None, timeout=RUN_TIMEOUT, **kwargs):
        """Runs the program with keys as its whole standard input."""
        if isinstance(keys, str):
            keys = keys.encode("utf-8")
        proc = self.popen(cwd=cwd, **kwargs)
        if proc.stdin is None:
            keys = None
        try:
            out, err = proc.communicate(keys, timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            raise AssertionError(f"no end within {timeout} s; screen so far:\n{out.decode()}")
        return Result(proc.returncode, out, err)


# What a stand-in assembler leaves in the folder by itself: its record of its arguments and the
# marks the tests let it write.
STAND_IN_NOTES = {"args.txt", "started", "pid"}


def folder_state(folder):
    """Every entry below the program's folder: a file's bytes and mode, a link's target."""
    state = {}
    for top, subfolders, files in os.walk(folder.root):
        for name in subfolders + files:
            path = os.path.join(top, name)
            key = os.path.relpath(path, folder.root)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                state[key] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                state[key] = ("folder", stat.S_IMODE(info.st_mode))
            elif stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    state[key] = ("file", f.read(), stat.S_IMODE(info.st_mode), info.st_mtime_ns)
            else:
                state[key] = ("other", stat.S_IFMT(info.st_mode))
    return state


def wait_until(condition, timeout=10.0, step=0.01):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return condition()


class E2ETestCase(unittest.TestCase):
    maxDiff = None

    def assertScreen(self, result, expected):
        """Exit status 0 and exactly this final screen, compared line by line."""
        self.assertEqual(result.status, 0, f"exit status; stderr: {result.err!r}")
        self.assertEqual(result.out.split("\n"), expected.split("\n"))

    def assertDialogs(self, result, expected):
        """Standard error holds exactly these dialogs (caption, step line, text, Continue?)."""
        lines = result.err.split("\n")
        self.assertEqual(lines[-1], "", "standard error ends with a line end")
        lines = lines[:-1]
        self.assertEqual(len(lines), 4 * len(expected), f"dialogs: {result.err!r}")
        steps = []
        for i, (caption, line, text, question) in enumerate(expected):
            got = lines[4 * i : 4 * i + 4]
            self.assertEqual(got[0], caption, f"dialog {i + 1}")
            self.assertRegex(got[1], r"^Line: [1-9][0-9]* \(in main module\)$", f"dialog {i + 1}")
            if line is not None:
                self.assertEqual(got[1], f"Line: {line} (in main module)", f"dialog {i + 1}")
            self.assertEqual(got[2:], [text, question], f"dialog {i + 1}")
            steps.append(int(got[1].split()[1]))
        return steps

    def assertOnlyOutputsChanged(self, folder, before, *outputs):
        """Every entry of the folder but the named outputs (and the stand-in's notes) is as it
        was in before, byte for byte, with its mode and modification time."""
        after = folder_state(folder)
        skipped = set(outputs) | STAND_IN_NOTES
        for name in sorted((set(before) | set(after)) - skipped):
            self.assertEqual(after.get(name), before.get(name), f"{name} changed")

    def assertNoFile(self, folder, *names):
        for name in names:
            self.assertFalse(folder.exists(name), f"{name} must not exist")


def file_mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def main():
    unittest.main(verbosity=2)


# The code page 437 pictures of the control codes, as the screen shows them.
_CONTROL_GLYPHS = (
    "\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b"
    "\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194"
    "\u25b2\u25bc"
)


def glyph(code):
    """The character the screen dump shows for an 8-bit code."""
    if code < 32:
        return _CONTROL_GLYPHS[code]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")
