#!/usr/bin/env python3
"""Checks our assembler byte for byte against ca65+ld65 or xa as black-box references.

    reference_check.py opcodes  --reference ca65|xa --asm6 PATH
    reference_check.py programs --reference ca65|xa --asm6 PATH [--count N] [--first-seed S]

"opcodes" assembles one source with all 151 opcodes in all their modes; "programs"
assembles N seeded random programs. Each source is written in our syntax and in the
reference's; both outputs must equal the bytes the generator computed. A reference that
disagrees with the generator is reported as such (the generator is then wrong), apart from
ours. Without --asm6 only the generator is checked against the reference.

Exit status: 0 all equal, 1 a mismatch or failure, 77 the reference tools are not installed.
"""

import argparse
import concurrent.futures
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assemblers import assemble, missingTools  # noqa: E402
from opcode_source import opcodeProgram  # noqa: E402
from program_generator import generateProgram  # noqa: E402

SKIP = 77
DETAILED_FAILURES = 5


def firstDifference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            return i
    return min(len(a), len(b)) if len(a) != len(b) else None


def _errorLines(program, messages):
    """The source lines that ours' FILE:LINE: messages point at, shown with the message."""
    out = []
    for line in messages.splitlines():
        parts = line.split(":")
        if len(parts) >= 3 and parts[1].strip().isdigit():
            n = int(parts[1])
            if 1 <= n <= len(program.asmLines):
                out.append("  %s\n    line %d: %s" % (line, n, program.asmLines[n - 1]))
                continue
        out.append("  " + line)
    return "\n".join(out[:20])


def checkProgram(label, program, reference, asm6, keep):
    """Returns None when all agree, else a report naming label (the seed) and the line."""
    with tempfile.TemporaryDirectory() as work:
        ref = assemble(reference, program.refText, work)
        ours = assemble("asm6", program.asmText, work, asm6) if asm6 else None
    report = None
    if ref.output is None:
        report = "%s: the generated %s source was refused (generator fault):\n%s" % (
            label, reference, ref.messages.strip())
    elif ref.output != program.expected:
        i = firstDifference(ref.output, program.expected)
        report = "%s: %s disagrees with the generator's bytes (generator fault):\n%s" % (
            label, reference, program.describe(program.statementAt(i), b"", ref.output))
    elif ours is not None and ours.output is None:
        report = "%s: ours failed on a source %s accepts:\n%s" % (
            label, reference, _errorLines(program, ours.messages.strip()))
    elif ours is not None and ours.output != ref.output:
        i = firstDifference(ours.output, ref.output)
        report = "%s: ours differs from %s at output offset %d (ours %d bytes, %s %d):\n%s" % (
            label, reference, i, len(ours.output), reference, len(ref.output),
            program.describe(program.statementAt(i), ours.output, ref.output))
    if report and keep:
        os.makedirs(keep, exist_ok=True)
        stem = os.path.join(keep, label.replace(" ", "_"))
        with open(stem + ".asm", "w") as f:
            f.write(program.asmText)
        with open(stem + "." + reference, "w") as f:
            f.write(program.refText)
        report += "\n  sources kept as %s.asm and %s.%s" % (stem, stem, reference)
    return report


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("what", choices=("opcodes", "programs"))
    parser.add_argument("--reference", choices=("ca65", "xa"), required=True)
    parser.add_argument("--asm6", help="our assembler; without it only the generator is checked")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--keep", help="folder for the sources of failing cases")
    args = parser.parse_args(argv)

    missing = missingTools(args.reference)
    if missing:
        package = {"ca65": "cc65", "xa": "xa65"}[args.reference]
        print("SKIPPED: %s not installed (Debian package %s)" % (", ".join(missing), package))
        return SKIP
    if args.asm6:
        args.asm6 = os.path.abspath(args.asm6)
    if args.asm6 and not os.access(args.asm6, os.X_OK):
        print("our assembler %s is not an executable file" % args.asm6)
        return 1

    if args.what == "opcodes":
        cases = [("opcodes", lambda: opcodeProgram(args.reference))]
    else:
        seeds = range(args.first_seed, args.first_seed + args.count)
        cases = [("seed %d" % s, lambda s=s: generateProgram(s, args.reference))
                 for s in seeds]

    def run(case):
        label, make = case
        return checkProgram(label, make(), args.reference, args.asm6, args.keep)

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        reports = [r for r in pool.map(run, cases) if r]

    for r in reports[:DETAILED_FAILURES]:
        print(r, end="\n\n")
    if len(reports) > DETAILED_FAILURES:
        print("... and %d more failing: %s" % (
            len(reports) - DETAILED_FAILURES,
            ", ".join(r.split(":")[0] for r in reports[DETAILED_FAILURES:])))
    subject = "ours and %s" % args.reference if args.asm6 else "the generator and " + args.reference
    print("%s: %d of %d %s agree byte for byte" % (
        args.what, len(cases) - len(reports), len(cases), subject))
    return 1 if reports else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
