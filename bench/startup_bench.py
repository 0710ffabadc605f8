#!/usr/bin/env python3
"""Times quillbrook's own start-up and its share of a whole conversion against the floor of a
process, `asm6 -?` (which starts, prints its usage and ends).

    python3 bench/startup_bench.py --quillbrook build/bin/quillbrook \\
        --asm6 build/bin/_asm6/asm6 --runner build/bench/peak_memory [--rounds 300]

Three runs per round, in a rotating order, each started by peak_memory.cpp (wall time and
peak resident memory by wait4), in a temporary folder holding copies of the program and its
assembler:

- `first prompt`: quillbrook with an empty standard input, so through the pipe front end: it
  starts, shows the first prompt, finds the input ended and writes its screen;
- `asm6 -?`: the floor;
- `conversion`: quillbrook converting the largest example for v3.0 through a pipe (the
  assembler runs inside it), and, in the same round, the assembler alone on that source; the
  converter's own share is the difference of the two.

With `--baseline OLD` another build of quillbrook runs its first prompt and its conversion in
the same rounds (with the same assembler), for before and after.

Prints the medians with min and max, the ratios against the floor (per round, then the
median), the peak memory, and the machine's load. The targets: first prompt within 1.5x of
the floor, the converter's share within 2x, peak memory at most 4 MiB.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "examples", "starfield.asm")
TARGET_PROMPT = 1.5
TARGET_SHARE = 2.0
TARGET_PEAK_KIB = 4096


def measure(runner, argv, stdin_path, cwd):
    with open(stdin_path, "rb") as stdin:
        p = subprocess.run([runner] + argv, stdin=stdin, stdout=subprocess.PIPE, text=True,
                           cwd=cwd, check=True)
    ns, kib, status = (int(x) for x in p.stdout.split())
    if status != 0:
        raise SystemExit(f"{argv} ended with status {status}")
    return ns / 1e6, kib


def spread(values):
    return f"{statistics.median(values):6.3f} ms (min {min(values):.3f}, max {max(values):.3f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quillbrook", required=True)
    parser.add_argument("--asm6", required=True)
    parser.add_argument("--runner", required=True, help="a built peak_memory")
    parser.add_argument("--rounds", type=int, default=300)
    parser.add_argument("--baseline", help="another build of quillbrook, timed in the same rounds")
    parser.add_argument("--strict", action="store_true", help="exit 3 when a target is missed")
    args = parser.parse_args()
    args.runner = os.path.abspath(args.runner)

    work = tempfile.mkdtemp(prefix="qb-startup-")
    try:
        program = os.path.join(work, "quillbrook")
        shutil.copy2(args.quillbrook, program)
        baseline = None
        if args.baseline:
            # A folder of its own beside ours, so that both find the same assembler.
            os.mkdir(os.path.join(work, "old"))
            baseline = os.path.join(work, "old", "quillbrook")
            shutil.copy2(args.baseline, baseline)
        os.mkdir(os.path.join(work, "_asm6"))
        asm6 = os.path.join(work, "_asm6", "asm6")
        shutil.copy2(args.asm6, asm6)
        shutil.copy2(EXAMPLE, os.path.join(work, "game.asm"))
        empty = os.path.join(work, "empty.txt")
        open(empty, "wb").close()
        answers = os.path.join(work, "answers.txt")
        with open(answers, "w") as f:
            f.write("game.asm\n1\n0\n")

        if baseline:
            os.symlink(os.path.join(work, "_asm6"), os.path.join(work, "old", "_asm6"))
            shutil.copy2(EXAMPLE, os.path.join(work, "old", "game.asm"))

        # Once in plain view: the conversion must succeed.
        for each in [program] + ([baseline] if baseline else []):
            with open(answers, "rb") as stdin:
                screen = subprocess.run([each], stdin=stdin, capture_output=True, text=True,
                                        cwd=work).stdout
            if "File created successfully!" not in screen:
                raise SystemExit(f"the conversion by {each} failed:\n" + screen)
        code_bytes = os.path.getsize(os.path.join(work, "game.bas"))

        runs = {
            "first prompt": lambda: measure(args.runner, [program], empty, work),
            "asm6 -?": lambda: measure(args.runner, [asm6, "-?"], empty, work),
            "conversion": lambda: measure(args.runner, [program], answers, work),
            "assembler alone": lambda: measure(
                args.runner, [asm6, "-q", "game.asm", "alone.nes"], empty, work),
        }
        if baseline:
            runs["baseline prompt"] = lambda: measure(args.runner, [baseline], empty, work)
            runs["baseline conv."] = lambda: measure(args.runner, [baseline], answers, work)
        names = list(runs)
        times = {name: [] for name in names}
        peaks = {name: [] for name in names}
        for round_number in range(args.rounds + 5):
            order = names[round_number % len(names):] + names[:round_number % len(names)]
            for name in order:
                ms, kib = runs[name]()
                if round_number >= 5:  # the first rounds warm the caches
                    times[name].append(ms)
                    peaks[name].append(kib)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    floor = times["asm6 -?"]
    prompt_ratios = [a / b for a, b in zip(times["first prompt"], floor)]
    shares = [c - a for c, a in zip(times["conversion"], times["assembler alone"])]
    share_ratios = [s / b for s, b in zip(shares, floor)]
    load = os.getloadavg()
    print(f"quillbrook start-up, {args.rounds} rounds, load average {load[0]:.2f} "
          f"{load[1]:.2f} {load[2]:.2f}, {os.cpu_count()} cores")
    for name in names:
        print(f"  {name:16} {spread(times[name])}, peak {statistics.median(peaks[name])} KiB")
    print(f"  converter's share of the conversion ({code_bytes}-byte listing): {spread(shares)}")
    if baseline:
        old_shares = [c - a for c, a in zip(times["baseline conv."], times["assembler alone"])]
        print(f"  baseline's share of the conversion: {spread(old_shares)}")
        old_prompt = statistics.median(a / b for a, b in zip(times["baseline prompt"], floor))
        old_share = statistics.median(s / b for s, b in zip(old_shares, floor))
        print(f"baseline: first prompt / floor {old_prompt:.2f}, share / floor {old_share:.2f}")
    prompt_ratio = statistics.median(prompt_ratios)
    share_ratio = statistics.median(share_ratios)
    peak = max(max(peaks["first prompt"]), max(peaks["conversion"]))
    print(f"first prompt / floor: {prompt_ratio:.2f} (target {TARGET_PROMPT})")
    print(f"converter's share / floor: {share_ratio:.2f} (target {TARGET_SHARE})")
    print(f"quillbrook's largest peak: {peak} KiB (target {TARGET_PEAK_KIB})")
    missed = prompt_ratio > TARGET_PROMPT or share_ratio > TARGET_SHARE or peak > TARGET_PEAK_KIB
    if missed:
        print("a target is missed")
    return 3 if missed and args.strict else 0


if __name__ == "__main__":
    sys.exit(main())
