#!/usr/bin/env python3
"""Times our assembler against ca65+ld65 and xa on the same large program.

    python3 bench/assembler_bench.py --asm6 build/bin/_asm6/asm6 [--runs 10] [--baseline OLD]

Writes the program in the three dialects (bench_source.py), checks that the three outputs
are the same bytes, then runs each tool several times, interleaved, each run started by
peak_memory.cpp, which measures wall time and peak resident memory with wait4 (ca65 and
ld65 count as one: their times add up, the larger peak counts). Prints a table and our
ratios against the faster reference. xa gives up ("Out of memory") on programs past about 27,000 of its lines, so
it runs on a second, smaller program that all three assemble.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from bench_source import benchSources
from stress_sources import STRESS, tenLineProgram

HERE = os.path.dirname(os.path.abspath(__file__))
RAW_BINARY_CONFIG = os.path.join(HERE, "raw_binary.cfg")
SPEED_TARGET = 2.0
FLOOR_TARGET = 1.3  # on programs under FLOOR_LINES lines, against the floor program
FLOOR_LINES = 5000


def commandsFor(tool, work, stem, asm6, baseline=None, floor=None):
    src = os.path.join(work, stem)
    if tool == "floor":  # floor = (program, output size)
        return [[floor[0], src + ".asm", src + ".floor.bin", str(floor[1])]]
    if tool == "ours":
        return [[asm6, "-q", src + ".asm", src + ".ours.bin"]]
    if tool == "baseline":
        return [[baseline, "-q", src + ".asm", src + ".baseline.bin"]]
    if tool == "ca65+ld65":
        return [[shutil.which("ca65"), "-o", src + ".o", src + ".s"],
                [shutil.which("ld65"), "-C", RAW_BINARY_CONFIG, "-o", src + ".ca65.bin",
                 src + ".o"]]
    return [[shutil.which("xa"), "-o", src + ".xa.bin", src + ".xa"]]


def outputOf(tool, work, stem):
    suffix = {"ours": ".ours.bin", "baseline": ".baseline.bin", "ca65+ld65": ".ca65.bin",
              "xa": ".xa.bin"}[tool]
    return os.path.join(work, stem + suffix)


def runOnce(runner, commands):
    """Wall seconds (summed) and peak RSS in KiB (largest child) of the commands in turn,
    measured by the runner; None when one fails."""
    wall, peak = 0.0, 0
    for argv in commands:
        p = subprocess.run([runner] + argv, stdout=subprocess.PIPE, text=True)
        ns, kib, status = (int(x) for x in p.stdout.split())
        wall += ns / 1e9
        peak = max(peak, kib)
        if status != 0:
            return None
    return wall, peak


def checkedRun(commands):
    """Runs the commands once in plain view, so that a failure shows its messages."""
    for argv in commands:
        if subprocess.run(argv).returncode != 0:
            return False
    return True


def buildHelper(work, name, static=False):
    """Compiles bench/NAME.cpp into work; None without a compiler."""
    compiler = shutil.which("c++") or shutil.which("g++")
    if compiler is None:
        return None
    program = os.path.join(work, name)
    source = os.path.join(HERE, name + ".cpp")
    flags = ["-std=c++20", "-O2"] + (["-static"] if static else [])
    if subprocess.run([compiler] + flags + ["-o", program, source]).returncode:
        return None
    return program


def firstDifference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            return i
    return min(len(a), len(b))


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, nproc %d" % (model, os.cpu_count() or 0)


def bench(name, lines, tools, work, asm6, runs, runner, baseline=None, texts=None, floor=None,
          stress=False):
    """Generates, verifies and times one program (the bench generator's of that many lines,
    or the given texts); returns {tool: (median s, min s, KiB, max s)}, and under "ratios"
    the per-round ratios {(tool, other): [ours' time over the other's]} for ours. With a floor
    program, a program under FLOOR_LINES lines is timed against it too, in the same rounds
    (not a stress program: its few lines stand for many more)."""
    if texts is None:
        (ours, ca65, xa), src = benchSources(lines)
        described = "%d lines in ours (%d macro calls)" % (len(src.ours), src.expansions)
    else:
        ours, ca65, xa = texts
        described = "%d lines in ours" % ours.count("\n")
        if xa is None:
            tools = [t for t in tools if t != "xa"]
    if floor is not None and not stress and ours.count("\n") < FLOOR_LINES:
        tools = tools + ["floor"]
    stem = name
    for text, suffix in ((ours, ".asm"), (ca65, ".s"), (xa, ".xa")):
        if text is None:
            continue
        with open(os.path.join(work, stem + suffix), "w") as f:
            f.write(text)
    print("%s: %s, %d for ca65, %s for xa" % (
        name, described, ca65.count("\n"), "%d" % xa.count("\n") if xa else "none"))

    outputs = {}
    for tool in list(tools):
        if tool == "floor":
            continue
        if not checkedRun(commandsFor(tool, work, stem, asm6, baseline)):
            if tool == "baseline":  # an older build may not take every program
                print("  the baseline failed on the %s program; not timed" % name)
                tools = [t for t in tools if t != "baseline"]
                continue
            print("  %s failed on the %s program; nothing timed" % (tool, name))
            return None
        with open(outputOf(tool, work, stem), "rb") as f:
            outputs[tool] = f.read()
    first = tools[0]
    floorRun = None
    if "floor" in tools:
        floorRun = (floor, len(outputs[first]))
        if not checkedRun(commandsFor("floor", work, stem, asm6, baseline, floorRun)):
            print("  the floor program failed on the %s program" % name)
            return None
    for tool in [t for t in tools[1:] if t != "floor"]:
        if outputs[tool] != outputs[first]:
            i = firstDifference(outputs[tool], outputs[first])
            print("  outputs differ: %s (%d bytes) and %s (%d bytes) from offset %d; sources "
                  "in %s" % (first, len(outputs[first]), tool, len(outputs[tool]), i, work))
            return None
    print("  the outputs are the same %d bytes; timing %d runs each" % (
        len(outputs[first]), runs))

    samples = {tool: [] for tool in tools}
    for run in range(runs):
        # Rotated so that no tool always runs right after another's cache misses.
        order = tools[run % len(tools):] + tools[:run % len(tools)]
        for tool in order:
            sample = runOnce(runner, commandsFor(tool, work, stem, asm6, baseline, floorRun))
            if sample is None:
                print("  %s failed in a timed run" % tool)
                return None
            samples[tool].append(sample)
    result = {}
    for tool, s in samples.items():
        walls = [w for w, _ in s]
        result[tool] = (statistics.median(walls), min(walls),
                        statistics.median([p for _, p in s]), max(walls))
    ratios = {}
    for other in tools:
        if other != "ours":
            ratios[other] = [o[0] / t[0] for o, t in zip(samples["ours"], samples[other])]
    result["ratios"] = ratios
    return result


def report(name, result):
    ratios = result.pop("ratios", {})
    print("\n  %-14s %12s %12s %12s %14s" % (name, "median", "fastest", "slowest",
                                             "peak memory"))
    for tool, (median, fastest, kib, slowest) in result.items():
        print("  %-14s %9.1f ms %9.1f ms %9.1f ms %10.1f MiB" % (
            tool, median * 1000, fastest * 1000, slowest * 1000, kib / 1024))
    if "baseline" in result and "ours" in result:
        print("  ours against the baseline: %.2fx as fast, %.2fx its peak memory" % (
            result["baseline"][0] / result["ours"][0], result["ours"][2] / result["baseline"][2]))
    met = True
    if "floor" in result and ratios.get("floor"):
        within = statistics.median(ratios["floor"])
        floorMet = within <= FLOOR_TARGET
        print("  ours against the floor program: %.2fx its time, median of the per-round "
              "ratios (%.2f-%.2f; target <= %.1fx): %s" % (
                  within, min(ratios["floor"]), max(ratios["floor"]), FLOOR_TARGET,
                  "met" if floorMet else "MISSED"))
        met = floorMet
    refs = {t: r for t, r in result.items() if t not in ("ours", "baseline", "floor")}
    if "ours" not in result or not refs:
        return met
    faster = min(refs, key=lambda t: refs[t][0])
    ours = result["ours"]
    speed = refs[faster][0] / ours[0]
    memory = ours[2] / refs[faster][2]
    perRound = sorted(1 / r for r in ratios[faster])
    small = "floor" in result
    refMet = small or (speed >= SPEED_TARGET and memory <= 1.0)
    print("  ours against the faster reference (%s): %.2fx as fast (per round: median %.2f, "
          "%.2f-%.2f; target >= %.0fx%s), %.2fx its peak memory (target <= 1x): %s" % (
              faster, speed, statistics.median(perRound), perRound[0], perRound[-1],
              SPEED_TARGET, " from %d lines up" % FLOOR_LINES if small else "", memory,
              "met" if speed >= SPEED_TARGET and memory <= 1.0 else
              ("MISSED" if not small else "below the 2x target, which starts at %d lines"
               % FLOOR_LINES)))
    return met and refMet


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--asm6", required=True, help="our assembler")
    parser.add_argument("--lines", type=int, default=50000, help="lines of the main program")
    parser.add_argument("--xa-lines", default="20000",
                        help="lines of the program that xa can take as well; several sizes "
                             "separated by commas give one program each")
    parser.add_argument("--stress", default="",
                        help="stress programs to time as well, separated by commas, or 'all': "
                             + ", ".join(STRESS))
    parser.add_argument("--only-ours", action="store_true",
                        help="time ours (and the baseline) only, for programs the references "
                             "take minutes on")
    parser.add_argument("--baseline", help="another build of ours, timed in the same rounds "
                                           "(before and after a change)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--keep", help="folder for the sources and outputs (else a temp one)")
    parser.add_argument("--runner", help="the built peak_memory program (else built here)")
    parser.add_argument("--floor", help="the built output_floor program (else built here), "
                                        "timed beside ours on programs under %d lines"
                                        % FLOOR_LINES)
    parser.add_argument("--no-ten", action="store_true",
                        help="leave out the ten-line program")
    parser.add_argument("--strict", action="store_true", help="exit 3 when a target is missed")
    args = parser.parse_args(argv)
    asm6 = os.path.abspath(args.asm6)
    if not os.access(asm6, os.X_OK):
        print("our assembler %s is not an executable file" % asm6)
        return 1

    references = []
    if args.only_ours:
        pass
    elif shutil.which("ca65") and shutil.which("ld65"):
        references.append("ca65+ld65")
    else:
        print("ca65/ld65 not installed (Debian package cc65): not compared")
    if args.only_ours:
        pass
    elif shutil.which("xa"):
        references.append("xa")
    else:
        print("xa not installed (Debian package xa65): not compared")
    print("machine: %s; load average %.2f %.2f %.2f" % ((machine(),) + os.getloadavg()))

    work = args.keep or tempfile.mkdtemp(prefix="asm_bench_")
    os.makedirs(work, exist_ok=True)
    runner = args.runner or buildHelper(work, "peak_memory")
    if runner is None:
        print("cannot build bench/peak_memory.cpp: no C++ compiler; pass --runner")
        return 1
    floor = os.path.abspath(args.floor) if args.floor else buildHelper(work, "output_floor",
                                                                         static=True)
    if floor is None:
        print("cannot build bench/output_floor.cpp: not timed against the floor")
    ok = True
    results = []
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    ours = ["ours"] + (["baseline"] if baseline else [])
    plans = []
    if args.lines > 0:
        plans.append(("large", args.lines, ours + [r for r in references if r != "xa"]))
    if "xa" in references:
        sizes = [int(n) for n in args.xa_lines.split(",") if n.strip()]
        for n in sizes:
            name = "xa-sized" if len(sizes) == 1 else "xa-sized-%d" % n
            plans.append((name, n, ours + references))
    stress = list(STRESS) if args.stress == "all" else [
        n for n in args.stress.split(",") if n.strip()]
    for n in stress:
        plans.append(("stress-" + n, STRESS[n](), ours + references))
    if not args.no_ten:
        plans.append(("ten-lines", tenLineProgram(), ours + references))
    for name, lines, tools in plans:
        texts = lines if isinstance(lines, list) else None
        result = bench(name, lines, tools, work, asm6, args.runs, runner, baseline, texts, floor,
                       name.startswith("stress-"))
        if result is None:
            ok = False
            continue
        results.append((name, result))
    met = True
    for name, result in results:
        met = report(name, result) and met
    print("\nload average at the end: %.2f %.2f %.2f" % os.getloadavg())
    if not args.keep and ok:
        shutil.rmtree(work)
    if not ok:
        return 1
    return 3 if args.strict and not met else 0


if __name__ == "__main__":
    sys.path.insert(0, HERE)
    sys.exit(main(sys.argv[1:]))
