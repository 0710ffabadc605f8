"""Runs ours and the reference assemblers on a source text in a scratch folder.

Each run writes the source, runs the tools with their plain command lines and returns the
output bytes, or None and the tools' messages. ca65 needs ld65 and a linker config that
writes the bytes as they are (raw_binary.cfg beside this file).
"""

import dataclasses
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
RAW_BINARY_CONFIG = os.path.join(HERE, "raw_binary.cfg")

TOOLS = {"ca65": ("ca65", "ld65"), "xa": ("xa",)}
SOURCE_NAMES = {"asm6": "ours.asm", "ca65": "ref.s", "xa": "ref.xa"}


@dataclasses.dataclass
class Result:
    output: bytes = None
    messages: str = ""


def missingTools(reference):
    return [t for t in TOOLS[reference] if shutil.which(t) is None]


def _run(argv, cwd):
    p = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, errors="replace", timeout=60)
    return p.returncode, p.stdout


def referenceCommands(reference, source, output, work):
    """The command lines that assemble source into output (ca65 needs two)."""
    if reference == "ca65":
        obj = os.path.join(work, os.path.basename(output) + ".o")
        return [["ca65", "-o", obj, source],
                ["ld65", "-C", RAW_BINARY_CONFIG, "-o", output, obj]]
    return [["xa", "-o", output, source]]


def assemble(dialect, text, work, asm6=None):
    """Assembles text written in dialect ('asm6', 'ca65', 'xa') inside folder work."""
    source = os.path.join(work, SOURCE_NAMES[dialect])
    output = os.path.join(work, dialect + ".bin")
    with open(source, "w") as f:
        f.write(text)
    if os.path.exists(output):
        os.remove(output)
    if dialect == "asm6":
        commands = [[asm6, "-q", source, output]]
    else:
        commands = referenceCommands(dialect, source, output, work)
    messages = []
    for argv in commands:
        try:
            status, out = _run(argv, work)
        except (OSError, subprocess.TimeoutExpired) as e:
            return Result(None, "%s: %s" % (argv[0], e))
        messages.append(out)
        if status != 0:
            return Result(None, "%s exited %d:\n%s" % (os.path.basename(argv[0]), status,
                                                       "".join(messages)))
    if not os.path.exists(output):
        return Result(None, "no output file written\n" + "".join(messages))
    with open(output, "rb") as f:
        return Result(f.read(), "".join(messages))
