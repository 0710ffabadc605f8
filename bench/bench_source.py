"""A large, plausible 6502 program written three times: in our syntax, for ca65 and for xa.

About 50,000 lines of ours: sections of routines (every addressing mode of every documented
opcode, branches to nearby labels both ways, nameless and local labels, calls and loads
that name labels further down, macro calls) followed by tables (DB, DW, HEX, strings).
Each section starts over at $8000 with BASE, so the program can outgrow 64 KiB. ca65 gets
the same macros; xa has none (its preprocessor makes one-line macros only), so there they
are expanded in place. The three must assemble to the same bytes.
"""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "assembler_reference"))

from opcode_table import (ABS, ABSX, ABSY, ACC, IMM, IMP, IND, INDX, INDY, OPCODES, REL,  # noqa
                          ZP, ZPX, ZPY, instructionSize)

SECTION_BASE = 0x8000
ROUTINES_PER_SECTION = 60
SPARE_ROUTINES = 4  # named by the last routines' forward calls
ZERO_PAGE = ["zp%d" % i for i in range(24)]   # $10.., two bytes apart
RAM = ["ram%d" % i for i in range(16)]        # $0300.., 16 bytes apart
BRANCHES = [m for m, modes in OPCODES.items() if REL in modes]
NON_BRANCH_MODES = [(m, mode) for m, modes in OPCODES.items() for mode in modes
                    if mode != REL]

# name, parameters, body (lines with {param} holes), bytes, with a label local to each use.
MACROS = [
    ("add16", ("dst", "src"),
     ["clc", "lda {dst}", "adc {src}", "sta {dst}", "lda {dst}+1", "adc {src}+1",
      "sta {dst}+1"]),
    ("mov16", ("dst", "value"),
     ["lda #<{value}", "sta {dst}", "lda #>{value}", "sta {dst}+1"]),
    ("waitx", ("count",), ["ldx #{count}", "@wloop:", "dex", "bne @wloop"]),
    ("pushall", (), ["pha", "txa", "pha", "tya", "pha"]),
]


class Source:
    """Three line lists written side by side; address tracks where the next byte goes."""

    def __init__(self):
        self.ours, self.ca65, self.xa = [], [], []
        self.address = 0
        self.expansions = 0

    def line(self, ours, ca65=None, xa=None, size=0):
        self.ours.append(ours)
        self.ca65.append(ours if ca65 is None else ca65)
        self.xa.append(ours if xa is None else xa)
        self.address += size

    def label(self, ours, ref=None):
        ref = ref or ours
        self.line(ours + ":", ref + ":", ref + ":")


def _operandText(mode, operand, register="x"):
    if mode in (IMP, ACC):
        return ""
    return {IMM: "#%s", ZP: "%s", ZPX: "%s,x", ZPY: "%s,y", ABS: "%s", ABSX: "%s,x",
            ABSY: "%s,y", IND: "(%s)", INDX: "(%s,x)", INDY: "(%s),y", REL: "%s"}[mode] % operand


class BenchGenerator:
    def __init__(self, lines, seed=6502):
        self.rng = random.Random(seed)
        self.wanted = lines
        self.src = Source()
        self.serial = 0

    def unique(self, stem):
        self.serial += 1
        return "%s_%d" % (stem, self.serial)

    # ---- prologue -------------------------------------------------------------------

    def prologue(self):
        s = self.src
        s.line("; benchmark program, sections of routines and tables")
        s.line("    .enum $0010", "; zero page variables", "; zero page variables")
        for i, name in enumerate(ZERO_PAGE):
            s.line("%s .dsb 2" % name, "%s = $%02X" % (name, 0x10 + 2 * i),
                   "%s = $%02X" % (name, 0x10 + 2 * i))
        s.line("    .ende", "", "")
        for i, name in enumerate(RAM):
            s.line("%s = $%04X" % (name, 0x0300 + 16 * i))
        s.line("vector = $0400")
        for name, params, body in MACROS:
            s.line("MACRO %s %s" % (name, ", ".join(params)),
                   ".macro %s %s" % (name, ", ".join(params)), "")
            for b in body:
                ours = b.replace("@wloop", "wloop")
                ca65 = ours
                if b == "@wloop:":
                    s.line("wloop:", ".local wloop\nwloop:", "")
                    continue
                s.line("    " + _fill(ours, params), "    " + _fill(ca65, params), "")
            s.line("ENDM", ".endmacro", "")

    def macroCall(self):
        rng = self.rng
        name, params, body = rng.choice(MACROS)
        args = {"dst": lambda: rng.choice(ZERO_PAGE + RAM),
                "src": lambda: rng.choice(ZERO_PAGE + RAM),
                "value": lambda: rng.choice(("$%04X" % rng.getrandbits(16),
                                             self.currentRoutine)),
                "count": lambda: "$%02X" % rng.randint(1, 255)}
        values = [args[p]() for p in params]
        call = "    %s %s" % (name, ", ".join(values))
        s = self.src
        # ours and ca65 call; xa gets the body with the arguments and a fresh local label.
        local = self.unique("wl")
        expanded = []
        size = 0
        for b in body:
            text = b
            for p, v in zip(params, values):
                text = text.replace("{%s}" % p, v)
            text = text.replace("@wloop", local)
            if text.endswith(":"):
                expanded.append(text)
                continue
            expanded.append("    " + text)
            size += _size(text)
        s.line(call.rstrip(), call.rstrip(), "\n".join(expanded), size)
        s.expansions += 1

    # ---- code -----------------------------------------------------------------------

    def operand(self, mnemonic, mode):
        rng = self.rng
        if mode == IMM:
            r = rng.random()
            if r < 0.15:
                return "<" + self.laterRoutine()
            if r < 0.25:
                return ">" + self.currentRoutine
            return "$%02X" % rng.getrandbits(8)
        if mode in (ZP, ZPX, ZPY, INDX, INDY):
            zp = rng.choice(ZERO_PAGE)
            return zp + ("+1" if rng.random() < 0.2 else "")
        if mode == IND:
            return rng.choice(("vector", "ram3", "$%04X" % (0x0200 + rng.getrandbits(8))))
        if mnemonic in ("jsr", "jmp"):
            return rng.choice((self.laterRoutine(), self.earlierRoutine()))
        r = rng.random()
        if r < 0.3 and mode in (ABS, ABSX, ABSY):
            return self.laterTable()
        if r < 0.5 and self.tables:
            return rng.choice(self.tables)
        return rng.choice(RAM) + ("+%d" % rng.randint(1, 15) if rng.random() < 0.3 else "")

    def laterRoutine(self):
        later = min(self.routine + self.rng.randint(1, 4), self.routines + SPARE_ROUTINES - 1)
        return "s%d_r%d" % (self.section, later)

    def earlierRoutine(self):
        if self.routine == 0 and self.section == 0:
            return self.currentRoutine
        if self.routine == 0:
            return "s%d_r0" % (self.section - 1)
        return "s%d_r%d" % (self.section, self.rng.randrange(self.routine))

    def laterTable(self):
        return "s%d_t%d" % (self.section, self.rng.randrange(4))

    def instruction(self):
        rng = self.rng
        mnemonic, mode = rng.choice(NON_BRANCH_MODES)
        if mode in (IMP, ACC) and rng.random() < 0.5:
            mnemonic, mode = rng.choice(NON_BRANCH_MODES)
        operand = self.operand(mnemonic, mode)
        ours = "    " + mnemonic + (" " + _operandText(mode, operand) if mode != IMP else "")
        if mode == ACC:
            ours = "    %s a" % mnemonic
            self.src.line(ours, ours, "    " + mnemonic, 1)
            return
        self.src.line(ours, size=instructionSize(mode))

    def branchBlock(self):
        """A loop back to a nameless or local label, or a skip forward over a few lines."""
        rng = self.rng
        s = self.src
        kind = rng.choice(("nameless", "local", "plain"))
        backward = rng.random() < 0.5
        target = self.unique("b")
        oursName = {"nameless": "-" if backward else "+",
                    "local": "@l%d" % self.serial, "plain": target}[kind]
        mnemonic = rng.choice(BRANCHES)
        count = rng.randint(1, 12)
        if backward:
            s.line(oursName if kind == "nameless" else oursName + ":", target + ":",
                   target + ":")
            for _ in range(count):
                self.instruction()
            s.line("    %s %s" % (mnemonic, oursName), "    %s %s" % (mnemonic, target),
                   "    %s %s" % (mnemonic, target), 2)
        else:
            s.line("    %s %s" % (mnemonic, oursName), "    %s %s" % (mnemonic, target),
                   "    %s %s" % (mnemonic, target), 2)
            for _ in range(count):
                self.instruction()
            s.line(oursName if kind == "nameless" else oursName + ":", target + ":",
                   target + ":")

    def routineBody(self):
        rng = self.rng
        self.currentRoutine = "s%d_r%d" % (self.section, self.routine)
        self.src.label(self.currentRoutine)
        for _ in range(rng.randint(4, 10)):
            r = rng.random()
            if r < 0.55:
                self.instruction()
            elif r < 0.8:
                self.branchBlock()
            else:
                self.macroCall()
        self.src.line("    rts", size=1)

    # ---- data -----------------------------------------------------------------------

    def table(self, index):
        rng = self.rng
        s = self.src
        name = "s%d_t%d" % (self.section, index)
        kind = index % 4
        if kind == 0:
            values = ["$%02X" % rng.getrandbits(8) for _ in range(rng.randint(4, 16))]
            s.line("%s: .db %s" % (name, ", ".join(values)),
                   "%s: .byte %s" % (name, ", ".join(values)),
                   "%s: .byt %s" % (name, ", ".join(values)), len(values))
        elif kind == 1:
            names = ["s%d_r%d" % (self.section, rng.randrange(self.routines))
                     for _ in range(rng.randint(2, 8))]
            s.line("%s: .dw %s" % (name, ", ".join(names)),
                   "%s: .word %s" % (name, ", ".join(names)),
                   "%s: .word %s" % (name, ", ".join(names)), 2 * len(names))
        elif kind == 2:
            data = [rng.getrandbits(8) for _ in range(rng.randint(4, 16))]
            hexText = "".join("%02x" % b for b in data)
            listed = ", ".join("$%02X" % b for b in data)
            s.line("%s: .hex %s" % (name, hexText), "%s: .byte %s" % (name, listed),
                   "%s: .byt %s" % (name, listed), len(data))
        else:
            text = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789")
                           for _ in range(rng.randint(4, 20)))
            s.line('%s: .db "%s", 0' % (name, text), '%s: .byte "%s", 0' % (name, text),
                   '%s: .byt "%s", 0' % (name, text), len(text) + 1)
        # Later sections load from the latest tables, defined above them.
        self.tables = (self.tables + [name])[-40:]

    # ---- whole program --------------------------------------------------------------

    def generate(self):
        self.prologue()
        self.section = 0
        self.tables = []
        while len(self.src.ours) < self.wanted:
            s = self.src
            if self.section == 0:
                s.line("    .org $%04X" % SECTION_BASE, "    .org $%04X" % SECTION_BASE,
                       "*=$%04X" % SECTION_BASE)
            else:
                s.line("    .base $%04X" % SECTION_BASE, "    .org $%04X" % SECTION_BASE,
                       "*=$%04X" % SECTION_BASE)
            s.address = SECTION_BASE
            self.routines = ROUTINES_PER_SECTION
            for self.routine in range(self.routines + SPARE_ROUTINES):
                self.routineBody()
            for i in range(4):
                self.table(i)
            for i in range(4, 24):
                self.table(i)
            assert s.address <= 0xFFFF, "section too large"
            self.section += 1
        return self.src


def _fill(text, params):
    for p in params:
        text = text.replace("{%s}" % p, p)
    return text


def _size(text):
    mnemonic, _, operand = text.partition(" ")
    if not operand:
        return 1
    if operand.startswith("#"):
        return 2
    name = operand.split("+")[0].split(",")[0]
    return 2 if name in ZERO_PAGE else 3


def benchSources(lines=50000, seed=6502):
    """(ours, ca65, xa) source texts."""
    src = BenchGenerator(lines, seed).generate()
    return ["\n".join(x) + "\n" for x in (src.ours, src.ca65, src.xa)], src
