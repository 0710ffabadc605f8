"""Trains the profile that the bundled assembler is optimised with.

    train_profile.py --asm6 TRAINING_ASM6 --work DIR --data DIR --stamp FILE

Writes the training programs to --work and runs the instrumented assembler on each the way the
converter runs it (-q SOURCE OUTPUT); the profile it leaves in --data is the one the real build
is compiled with.
The programs come from the benchmark's generators, at other sizes and seeds than the
benchmark's own programs, so that what the benchmark measures is not what was trained, plus
the examples. Exits non-zero when a training program fails to assemble or no profile appears.
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "bench"))

from bench_source import benchSources  # noqa: E402
from stress_sources import (chainProgram, equProgram, forwardProgram, ifProgram,  # noqa: E402
                            macroProgram, reptProgram)


def trainingPrograms():
    """(name, text): plain code with labels, macros and data first, then one of each stress."""
    yield "routines", benchSources(8000, seed=1)[0][0]
    yield "routines-small", benchSources(1200, seed=2)[0][0]
    yield "macro", macroProgram(calls=100, body=20)[0]
    yield "equ", equProgram(names=300, uses=5)[0]
    yield "if", ifProgram(blocks=40, depth=12)[0]
    yield "rept", reptProgram(count=3000)[0]
    yield "forward", forwardProgram(routines=1000)[0]
    yield "chain", chainProgram(length=500)[0]
    examples = os.path.join(ROOT, "examples")
    for name in sorted(os.listdir(examples)):
        if name.endswith(".asm"):
            with open(os.path.join(examples, name), encoding="latin-1") as f:
                yield os.path.splitext(name)[0], f.read()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--asm6", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--stamp", required=True)
    args = parser.parse_args(argv)

    # Counts add up across runs: start from none, so that a rebuild trains the same profile.
    shutil.rmtree(args.data, ignore_errors=True)
    os.makedirs(args.data)
    os.makedirs(args.work, exist_ok=True)
    for name, text in trainingPrograms():
        source = os.path.join(args.work, name + ".asm")
        with open(source, "w", encoding="latin-1") as f:
            f.write(text)
        done = subprocess.run([args.asm6, "-q", source, os.path.join(args.work, name + ".bin")])
        if done.returncode != 0:
            print("train_profile: %s failed to assemble (exit %d)" % (source, done.returncode),
                  file=sys.stderr)
            return 1
    if not any(name.endswith(".gcda") for name in os.listdir(args.data)):
        print("train_profile: the training left no profile in %s" % args.data, file=sys.stderr)
        return 1
    with open(args.stamp, "w") as f:
        f.write("trained\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
