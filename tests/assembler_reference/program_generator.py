"""Seeded random programs for one reference dialect, with the bytes they must produce.

Every choice comes from one random.Random(seed), so a seed names a program for good. The
generator places each statement as it writes it, deciding zero page or absolute by our rule
(operand known above the line and 0..255, else absolute), and forces that choice in the
reference, so the reference checks our bytes and not its own sizing rules. Branches are
placed at chosen distances, most near -128 and +127; symbols' values sit around 255/256.
"""

import random

from dialects import ASM6, REFERENCES, forwardLineCost
from expression import Binary, InvalidValue, Num, Pc, Sym, Symbol, Unary, checkLimits
from opcode_table import (ABS, ABSX, ABSY, ACC, IMM, IMP, IND, INDX, INDY, OPCODES, REL, WIDER,
                          ZP, ZPX, ZPY, instructionSize)
from program import Program
from statements import (AsmOnly, Constant, Data, Directive, Enum, Equ, Hex, Instruction,
                        LabelText, Padding, RefOnly, Reserve, SetAddress, StringItem)

BRANCHES = [m for m, modes in OPCODES.items() if REL in modes]
NON_BRANCHES = [(m, mode) for m, modes in OPCODES.items() for mode in modes if mode != REL]

def _spellings(*names):
    """Every directive with and without its dot, in lower and upper case."""
    out = []
    for name in names:
        out += [name, "." + name, name.upper(), "." + name.upper()]
    return tuple(out)


DIRECTIVES = {
    "db": _spellings("db", "byte", "dcb", "dc.b"),
    "dw": _spellings("dw", "word", "dcw", "dc.w"),
    "dl": _spellings("dl"),
    "dh": _spellings("dh"),
    "hex": _spellings("hex"),
    "dsb": _spellings("dsb", "ds.b"),
    "dsw": _spellings("dsw", "ds.w"),
    "org": _spellings("org"),
    "pad": _spellings("pad"),
    "align": _spellings("align"),
    "fillvalue": _spellings("fillvalue"),
    "base": _spellings("base"),
    "enum": _spellings("enum"),
    "ende": _spellings("ende"),
    "equ": _spellings("equ"),
    "if": _spellings("if"),
    "elseif": _spellings("elseif"),
    "else": _spellings("else"),
    "endif": _spellings("endif"),
    "ifdef": _spellings("ifdef"),
    "ifndef": _spellings("ifndef"),
    "rept": _spellings("rept"),
    "endr": _spellings("endr"),
    "macro": _spellings("macro"),
    "endm": _spellings("endm"),
}

NAME_STEMS = ("loop", "Table", "tmp", "ptr", "Count", "vec", "data", "sub", "Main", "irq_h",
              "rd", "ScreenPtr", "_frame", "x_pos", "Y_vel", "next@in", "p@ss")
LOCAL_NAMES = ("@loop", "@next", "@skip", "@done", "@again", "@l1", "@Wait")
BACKWARD_NAMELESS = ("-", "--", "---", "-back")
FORWARD_NAMELESS = ("+", "++", "+++", "+skip")
STRING_CHARS = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                " !#$%&()*,-./<=>?@[]^_")

# Targets near the edges that a size or range decision turns on.
BYTE_EDGES = (0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF)
WORD_EDGES = (0x100, 0x101, 0x1FF, 0x200, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF)
IMMEDIATE_EDGES = (-128, -127, -1, 0, 1, 127, 128, 254, 255)


class ProgramGenerator:
    def __init__(self, seed, referenceName, statementBudget=260):
        self.rng = random.Random("%s/%d" % (referenceName, seed))
        self.ref = REFERENCES[referenceName]
        self.program = Program(self.ref)
        self.budget = statementBudget
        self.serial = 0
        self.known = []        # symbols defined above, usable in any expression
        self.forward = []      # constants used above their definition (values chosen now)
        self.pendingLabels = []  # labels used above their place (values come when placed)
        self.fill = 0
        self.localNames = set()
        self.macros = []
        self.derived = set()  # forward constants defined above, from later ones

    # ---- names ----------------------------------------------------------------------

    def spell(self, kind):
        """One of ours' spellings of a directive; now and then with a blank after its dot."""
        text = self.rng.choice(DIRECTIVES[kind])
        if text.startswith(".") and self.rng.random() < 0.15:
            text = ". " + text[1:]
        return text

    def labelText(self, symbol, colon):
        return LabelText(symbol, colon, blankBeforeColon=colon and self.rng.random() < 0.1)

    def newSymbol(self, asmName=None, value=None, equText=None):
        self.serial += 1
        if asmName is None:
            stem = self.rng.choice(NAME_STEMS)
            asmName = "%s%d" % (stem, self.serial)
        return Symbol(asmName, "q%d" % self.serial, value, equText)

    def caseTwin(self, symbol):
        """A second name differing from symbol's only in letter case: both must coexist."""
        twin = symbol.asmName.swapcase()
        if twin == symbol.asmName:
            return None
        return self.newSymbol(twin)

    # ---- expressions ----------------------------------------------------------------

    def number(self, value):
        rng = self.rng
        styles = ["dec", "hex", "hexh"]
        if value < 0x10000:
            styles += ["bin", "binb"]
        if 32 <= value < 127:
            styles += ["char", "char"]
        style = rng.choice(styles)
        width = 0
        if style in ("hex", "hexh") and rng.random() < 0.3:
            width = rng.choice((2, 4))
        if style in ("bin", "binb") and rng.random() < 0.3:
            width = 8
        return Num(value, style, upper=rng.random() < 0.6, width=width)

    def symbolsWithValue(self, value):
        return [s for s in self.known if s.value == value or
                (s.equText is not None and s.equText.value() == value)]

    def expr(self, target, depth=None, root=True, loHiRoot=True, pc=None):
        """A tree worth target, using only symbols defined above; retried until it stays
        within what the reference holds exactly."""
        if depth is None:
            depth = self.rng.choice((0, 0, 1, 1, 2, 2, 3))
        for _ in range(20):
            try:
                e = self._expr(target, depth, root, loHiRoot, pc)
                if checkLimits(e, self.ref.valueLimit) == target:
                    return e
            except InvalidValue:
                pass
        return self._leaf(target, pc=None)

    def _leaf(self, target, pc):
        rng = self.rng
        if pc is not None and pc == target and rng.random() < 0.5:
            return Pc(pc)
        same = self.symbolsWithValue(target)
        if same and rng.random() < 0.6:
            return Sym(rng.choice(same))
        if target < 0:
            return Unary("neg", self.number(-target))
        return self.number(target)

    def _expr(self, target, depth, root, loHiRoot, pc):
        rng = self.rng
        if depth <= 0:
            return self._leaf(target, pc)
        ops = self.ref.unary
        binary = self.ref.binary
        forms = ["add", "sub", "muladd", "symbol", "symbol"]
        if pc is not None:
            forms.append("pc")
        if target >= 0:
            forms += ["div", "shr", "and", "or", "xor"]
            if "%" in binary:
                forms.append("mod")
            if target and target % 2 == 0:
                forms.append("shl")
        if "not" in ops:
            forms.append("not")
        forms.append("neg")
        if target in (0, 1):
            forms += ["compare", "compare", "logic"]
            if "lnot" in ops:
                forms.append("lnot")
        if 0 <= target <= 255 and (self.ref.nestedLoHi or (root and loHiRoot)):
            forms += ["lo", "hi"]
        if "pos" in ops and not root:
            forms.append("pos")
        form = rng.choice(forms)
        sub = lambda t, **kw: self._expr(t, depth - 1, False, loHiRoot, pc)  # noqa: E731
        small = lambda: rng.choice((rng.randint(0, 9), rng.randint(0, 300),  # noqa: E731
                                    rng.randint(0, 0x1000)))
        tight = rng.random() < 0.3
        if form == "add":
            b = small()
            return Binary("+", sub(target - b), sub(b), tight=tight)
        if form == "sub":
            b = small()
            return Binary("-", sub(target + b), sub(b), tight=tight)
        if form == "symbol" and self.known:
            s = rng.choice(self.known)
            v = Sym(s).value()
            if rng.random() < 0.5:
                return Binary("+", Sym(s), sub(target - v), tight=tight)
            return Binary("-", Sym(s), sub(v - target), tight=tight)
        if form == "pc":
            return Binary("+", Pc(pc), sub(target - pc), tight=tight)
        if form == "muladd":
            k = rng.randint(2, 17)
            q, r = divmod(target, k)
            product = Binary("*", sub(q), Num(k), tight=tight)
            return Binary("+", product, sub(r)) if r or rng.random() < 0.5 else product
        if form == "div":
            k = rng.randint(2, 9)
            return Binary("/", sub(target * k + rng.randint(0, k - 1)), Num(k), tight=tight)
        if form == "mod":
            k = target + rng.randint(1, 40)
            return Binary("%", sub(k * rng.randint(0, 5) + target), sub(k))
        if form == "shr":
            s = rng.randint(1, 8)
            return Binary(">>", sub((target << s) | rng.getrandbits(s)), Num(s), tight=tight)
        if form == "shl":
            s = 1
            while target % (2 << s) == 0 and s < 12:
                s += 1
            return Binary("<<", sub(target >> s), Num(s), tight=tight)
        if form == "and":
            mask = target | rng.getrandbits(12)
            return Binary("&", sub(target | (rng.getrandbits(12) & ~mask)), sub(mask),
                          tight=tight)
        if form == "or":
            part = target & rng.getrandbits(16)
            return Binary("|", sub(part), sub(target & ~part | (part & rng.getrandbits(16))),
                          tight=tight)
        if form == "xor":
            m = rng.getrandbits(rng.choice((4, 8, 16)))
            return Binary("^", sub(target ^ m), sub(m), tight=tight)
        if form == "not":
            return Unary("not", sub(~target))
        if form == "neg":
            return Unary("neg", sub(-target))
        if form == "lnot":
            return Unary("lnot", sub(0 if target else rng.randint(1, 300)))
        if form == "compare":
            op = rng.choice(("<", ">", "<=", ">=", "==", "!="))
            a, b = rng.randint(0, 300), rng.randint(0, 300)
            if rng.random() < 0.3:
                b = a
            truth = {"<": a < b, ">": a > b, "<=": a <= b, ">=": a >= b, "==": a == b,
                     "!=": a != b}[op]
            if truth != bool(target):
                a, b = b, a
                truth = {"<": a < b, ">": a > b, "<=": a <= b, ">=": a >= b, "==": a == b,
                         "!=": a != b}[op]
            if truth != bool(target):
                op = {"<": ">=", ">": "<=", "<=": ">", ">=": "<", "==": "!=", "!=": "=="}[op]
            return Binary(op, sub(a), sub(b), variant=rng.randint(0, 1), tight=tight)
        if form == "logic":
            op = rng.choice(("&&", "||"))
            if op == "&&":
                a = rng.randint(1, 5) if target else rng.choice((0, rng.randint(0, 5)))
                b = rng.randint(1, 5) if target or a else rng.randint(0, 5)
                if not target and a and b:
                    b = 0
            else:
                a = rng.randint(0, 5) if target else 0
                b = rng.randint(1, 5) if target and not a else (rng.randint(0, 5) if target else 0)
            return Binary(op, sub(a), sub(b), tight=tight)
        if form == "lo":
            return Unary("lo", sub((rng.getrandbits(8) << 8) | target))
        if form == "hi":
            return Unary("hi", sub((target << 8) | rng.getrandbits(8)))
        if form == "pos":
            return Unary("pos", sub(target))
        return self._leaf(target, pc)

    def forwardExpr(self, small):
        """An operand that names a symbol defined further down: ours must keep it absolute.
        With small, its value fits a byte."""
        rng = self.rng
        choices = [s for s in self.forward if not small or s.value <= 0xF0]
        if not small and self.pendingLabels and rng.random() < 0.5:
            s = rng.choice(self.pendingLabels)
            if rng.random() < 0.5:
                return Sym(s)
            e = Binary("+", Sym(s), self.expr(rng.randint(0, 255), root=False),
                       tight=rng.random() < 0.3)
            if self.ref.forwardLineBudget and (forwardLineCost(e.render(self.ref)) >
                                               self.ref.forwardLineBudget - 20):
                return Sym(s)
            return e
        if not choices or rng.random() < 0.2:
            values = BYTE_EDGES + (0x12, 0x34) if small else BYTE_EDGES + WORD_EDGES
            s = self.newSymbol(value=rng.choice(values))
            self.forward.append(s)
            choices = [s]
        s = rng.choice(choices)
        if rng.random() < 0.5:
            return Sym(s)
        k = rng.randint(0, min(0x0F, 0xFF - s.value) if small else min(0xFF, 0xFFFF - s.value))
        return Binary("+", Sym(s), Num(k, "hex"), tight=rng.random() < 0.3)

    def pendingLabel(self):
        s = self.newSymbol()
        self.pendingLabels.append(s)
        return s

    # ---- instructions ---------------------------------------------------------------

    def instruction(self, mnemonic, mode, expr=None, label=None):
        rng = self.rng
        return Instruction(mnemonic, mode, expr, upper=rng.random() < 0.3,
                           registerUpper=rng.random() < 0.3,
                           writeAccumulator=rng.random() < 0.5, label=label,
                           comment=self.comment() if rng.random() < 0.1 else None,
                           colonAfterName=rng.random() < 0.15)

    def comment(self):
        words = ("set up", "next byte", "keep X", "why not", "edge case", "ptr lo", "done")
        return self.rng.choice(words)

    def randomInstruction(self, maxSize=3, label=None):
        rng = self.rng
        pc = self.program.address
        while True:
            mnemonic, mode = rng.choice(NON_BRANCHES + [(b, REL) for b in BRANCHES])
            if instructionSize(mode) <= maxSize:
                break
        expr = None
        hasNarrow = any(WIDER.get(n) == mode for n in OPCODES[mnemonic])
        if mode == IMM:
            if rng.random() < 0.15 and (self.pendingLabels or self.forward):
                target = rng.choice(self.pendingLabels or self.forward)
                op = rng.choice(("lo", "hi"))
                expr = Unary(op, Sym(target) if rng.random() < 0.7 else
                             Binary("+", Sym(target), Num(rng.randint(1, 9))))
            else:
                target = rng.choice(IMMEDIATE_EDGES + (rng.randint(-128, 255),) * 4)
                expr = self.expr(target, pc=pc)
        elif mode in (ZP, ZPX, ZPY):
            expr = self.expr(self.byteTarget(), pc=pc)
        elif mode in (ABS, ABSX, ABSY, IND):
            r = rng.random()
            if hasNarrow and r < 0.35:
                expr = self.forwardExpr(small=rng.random() < 0.5)
            elif r < 0.5 and mode != IND and not hasNarrow and mnemonic != "jmp":
                expr = self.expr(self.byteTarget(), pc=pc)
            elif r < 0.6:
                expr = self.forwardExpr(small=False)
            else:
                target = rng.choice(WORD_EDGES + (rng.randint(0x100, 0xFFFF),) * 3)
                if mode == IND and rng.random() < 0.3:
                    target = self.byteTarget()
                expr = self.expr(target, pc=pc)
        elif mode in (INDX, INDY):
            if rng.random() < 0.2:
                expr = self.forwardExpr(small=True)
            else:
                expr = self.expr(self.byteTarget(), pc=pc)
        elif mode == REL:
            expr = self.relativeTarget(pc)
        return self.instruction(mnemonic, mode, expr, label)

    def byteTarget(self):
        return self.rng.choice(BYTE_EDGES + (self.rng.randint(0, 255),) * 3)

    def relativeTarget(self, pc):
        """$ + k, or a label above within reach; offsets cluster at the ends of -128..127."""
        rng = self.rng
        reachable = [s for s in self.known if s.equText is None and s.value is not None
                     and -128 <= s.value - (pc + 2) <= 127]
        if reachable and rng.random() < 0.4:
            return Sym(rng.choice(reachable))
        offset = rng.choice((-128, -127, -126, 125, 126, 127, rng.randint(-128, 127)))
        target = pc + 2 + offset
        if not 0 <= target <= 0xFFFF:
            target = pc + 2
        return Binary("+" if target >= pc else "-", Pc(pc), Num(abs(target - pc)),
                      tight=rng.random() < 0.5)

    # ---- data -----------------------------------------------------------------------

    def stringItem(self):
        rng = self.rng
        text = "".join(rng.choice(STRING_CHARS) for _ in range(rng.randint(1, 12)))
        if rng.random() < 0.15:
            text = text[:3] + rng.choice(('"', "\\")) + text[3:]
        add = rng.randint(1, 3) if rng.random() < 0.2 else 0
        return StringItem(text, add)

    def data(self, maxSize, label=None):
        rng = self.rng
        kind = rng.choice(("db", "db", "db", "dw", "dw", "dl", "dh", "hex", "dsb", "dsw"))
        pc = self.program.address
        if kind == "hex":
            groups = []
            for _ in range(rng.randint(1, 4)):
                groups.append([rng.getrandbits(8) for _ in range(rng.randint(1, 4))])
            h = Hex(groups, self.spell("hex"), rng.random() < 0.5)
            return h if h.size <= maxSize else None
        if kind in ("dsb", "dsw"):
            words = kind == "dsw"
            count = rng.randint(0, 6 if words else 20)
            if (count * 2 if words else count) > maxSize:
                return None
            countExpr = self.expr(count, depth=rng.choice((0, 1)))
            if words:
                fill = rng.choice((0, 0xFFFF, rng.getrandbits(16)))
                explicit = self.expr(fill, depth=0)
            elif rng.random() < 0.6:
                fill = rng.getrandbits(8)
                explicit = self.expr(fill, depth=rng.choice((0, 1)))
            else:
                fill, explicit = self.fill, None
            return Reserve(countExpr, fill, explicit, words, self.spell(kind))
        items = []
        pcLabel = "q%dpc" % (self.serial + 1)
        for _ in range(rng.randint(1, 6)):
            if kind == "db" and rng.random() < 0.3:
                items.append(self.stringItem())
                continue
            r = rng.random()
            if kind == "db" and r < 0.2:
                # Not yet known, among strings: the list must have its size in every pass.
                items.append(self.forwardExpr(small=True))
            elif kind == "db":
                items.append(self.expr(self.byteTarget(), pc=pc))
            elif r < 0.25 and kind == "dw" and self.pendingLabels:
                later = rng.choice(self.pendingLabels)
                earlier = [s for s in self.known if s.equText is None and s.value is not None
                           and s.value <= pc and s.asmName[0] not in "@+-"]
                if earlier and rng.random() < 0.5:
                    items.append(Binary("-", Sym(later), Sym(rng.choice(earlier))))
                else:
                    items.append(Sym(later))
            elif r < 0.4:
                items.append(self.forwardExpr(small=False))
            else:
                target = rng.choice(WORD_EDGES + BYTE_EDGES + (rng.getrandbits(16),) * 4)
                items.append(self.expr(target, pc=pc, loHiRoot=kind == "dw"))
        hashed = [n for n, i in enumerate(items)
                  if not isinstance(i, StringItem) and rng.random() < 0.05]
        d = Data(kind, items, self.spell(kind), pcLabel, label, hashed)
        if d.size > maxSize:
            return None
        self.serial += 1
        return d

    # ---- filler of an exact size ------------------------------------------------------

    def filler(self, size, allowedNameless=()):
        """Statements worth exactly size bytes, with no non-local label among them."""
        rng = self.rng
        while size > 0:
            r = rng.random()
            s = None
            if r < 0.55:
                s = self.randomInstruction(maxSize=size)
            elif r < 0.75:
                s = self.data(size)
            elif r < 0.8 and allowedNameless:
                symbol = self.newSymbol(rng.choice(allowedNameless))
                self.program.placeLabel(symbol, colon=False)
                continue
            elif r < 0.85:
                self.program.add(Directive(";" + " " + self.comment()))
                continue
            else:
                m = rng.choice([m for m, modes in OPCODES.items() if IMP in modes or ACC in modes])
                mode = IMP if IMP in OPCODES[m] else ACC
                s = self.instruction(m, mode)
            if s is not None and s.size <= size:
                self.program.add(s)
                size -= s.size

    # ---- chunks ---------------------------------------------------------------------

    def globalLabel(self):
        s = self.newSymbol()
        self.localNames = set()
        if self.rng.random() < 0.3:
            label = self.labelText(s, self.rng.random() < 0.7)
            self.program.add(self.randomInstruction(label=label))
            s.value = self.program.statements[-1].address
            s.defined = True
        else:
            self.program.placeLabel(s, colon=self.rng.random() < 0.7)
        self.known.append(s)
        twin = self.caseTwin(s) if self.rng.random() < 0.1 else None
        if twin:
            self.program.placeLabel(twin)
            self.known.append(twin)

    def branchProbe(self):
        rng = self.rng
        backward = rng.random() < 0.5
        kind = rng.choice(("global", "local", "nameless", "nameless"))
        if kind == "local":
            free = [n for n in LOCAL_NAMES if n not in self.localNames]
            if not free:
                kind = "global"
            else:
                name = rng.choice(free)
                self.localNames.add(name)
        allowed = ()
        if kind == "nameless":
            spellings = BACKWARD_NAMELESS if backward else FORWARD_NAMELESS
            name = rng.choice(spellings)
            others = FORWARD_NAMELESS if backward else BACKWARD_NAMELESS
            allowed = others + ((spellings[0],) if len(name) > 1 else ())
        if kind == "global":
            name = None
            self.localNames = set()
        symbol = self.newSymbol(name)
        mnemonic = rng.choice(BRANCHES)
        if backward:
            offset = rng.choice((-128, -128, -127, -126, -2, rng.randint(-128, -2)))
            symbol.defined = True
            symbol.value = self.program.address
            if offset == -2 and rng.random() < 0.5:
                self.program.add(self.instruction(mnemonic, REL, Sym(symbol),
                                                  label=LabelText(symbol, False)))
                return
            self.program.placeLabel(symbol, colon=kind != "nameless" and rng.random() < 0.7)
            self.filler(-offset - 2, allowed)
            self.program.add(self.instruction(mnemonic, REL, Sym(symbol)))
        else:
            offset = rng.choice((127, 127, 126, 125, 0, rng.randint(0, 127)))
            branch = self.program.add(self.instruction(mnemonic, REL, Sym(symbol)))
            self.filler(offset, allowed)
            self.program.placeLabel(symbol, colon=kind != "nameless" and rng.random() < 0.7)
            assert symbol.value - (branch.address + 2) == offset
        if kind == "global":
            self.known.append(symbol)

    def constant(self):
        rng = self.rng
        if self.forward and rng.random() < 0.25 and self.ref.name == "ca65":
            self.derivedConstant()
            return
        s = self.newSymbol()
        target = rng.choice(BYTE_EDGES + WORD_EDGES + (rng.randint(0, 0xFFFF),))
        e = self.expr(target)
        self.program.add(Constant(s, e, tight=rng.random() < 0.2))
        s.value, s.defined = target, True
        self.known.append(s)

    def derivedConstant(self):
        """name = (a constant further down) + k: not known where it stands, so every use of
        it is a forward reference too (xa takes no "=" of a later name)."""
        rng = self.rng
        base = rng.choice(self.forward)
        k = rng.randint(0, min(0x0F, 0xFFFF - base.value))
        s = self.newSymbol(value=base.value + k)
        self.program.add(Constant(s, Binary("+", Sym(base), Num(k, "hex")) if k else Sym(base)))
        self.forward.append(s)
        self.derived.add(s)

    def equ(self):
        rng = self.rng
        if self.known and rng.random() < 0.5:
            # Never an EQU name: one textual replacement must give the final text.
            plain = [s for s in self.known if s.equText is None]
            text = Sym(rng.choice(plain)) if plain else self.number(0x42)
        else:
            text = self.number(rng.choice(BYTE_EDGES + WORD_EDGES))
        s = self.newSymbol(equText=text)
        s.defined = True
        self.program.add(Equ(s, self.spell("equ")))
        self.known.append(s)

    def enum(self):
        rng = self.rng
        start = rng.choice((rng.randint(0, 0xF0), rng.randint(0xF8, 0xFF),
                            rng.randint(0x200, 0x7F0)))
        address = start
        entries = []
        for _ in range(rng.randint(1, 6)):
            s = self.newSymbol()
            if rng.random() < 0.7:
                n = rng.randint(1, 4)
                entries.append((s, "%s %d" % (self.spell("dsb"), n), n))
            else:
                n = rng.randint(1, 2)
                entries.append((s, "%s %d" % (self.spell("dsw"), n), 2 * n))
            s.value, s.defined = address, True
            address += entries[-1][2]
        if address > 0xFFFF:
            return
        self.program.add(Enum(self.number(start).render(ASM6), entries,
                              self.spell("enum"), self.spell("ende")))
        self.known += [e[0] for e in entries]

    def padding(self):
        rng = self.rng
        pc = self.program.address
        kind = rng.choice(("org", "pad", "align", "fillvalue"))
        if kind == "fillvalue":
            self.fill = rng.getrandbits(8)
            self.program.add(Directive("    %s %s" % (self.spell("fillvalue"),
                                                       self.number(self.fill).render(ASM6))))
            return
        explicit, fill = None, self.fill
        if rng.random() < 0.5:
            fill = rng.getrandbits(8)
            explicit = self.expr(fill, depth=0)
        if kind == "align":
            n = rng.choice((2, 4, 8, 16, 32, 256))
            size = -pc % n
            argument = self.number(n)
        else:
            size = rng.choice((0, 1, rng.randint(2, 40)))
            argument = self.expr(pc + size, pc=pc)
        self.program.add(Padding(self.spell(kind), argument, explicit, fill, size))

    def base(self):
        rng = self.rng
        # Only upward, so that a label placed later never lies below one placed earlier.
        pc = self.program.address
        if pc > 0x9000:
            return
        target = rng.randint(pc, min(pc + 0x3000, 0x9000))
        text = self.number(target).render(ASM6)
        if rng.random() < 0.3:
            asm = "$ = " + text
        else:
            asm = "    %s %s" % (self.spell("base"), text)
        self.program.add(SetAddress(asm, target))
        self.program.address = target

    def placePending(self):
        s = self.pendingLabels.pop(self.rng.randrange(len(self.pendingLabels)))
        if self.rng.random() < 0.5:
            d = self.data(64, label=self.labelText(s, self.rng.random() < 0.5))
            if isinstance(d, Data):
                self.program.add(d)
                s.value, s.defined = d.address, True
                self.known.append(s)
                return
        self.program.placeLabel(s, colon=self.rng.random() < 0.5)
        self.known.append(s)

    # ---- blocks: IF, REPT, MACRO ------------------------------------------------------

    def condition(self, truth):
        """A condition worth truth, often on an EQU name or a constant defined above."""
        rng = self.rng
        named = [s for s in self.known if s.equText is not None or
                 (s.value is not None and s.asmName[0] not in "@+-")]
        if named and rng.random() < 0.6:
            equs = [s for s in named if s.equText is not None]
            s = rng.choice(equs if equs and rng.random() < 0.7 else named)
            v = Sym(s).value()
            if truth:
                op, n = rng.choice((("==", v), (">=", v), (">=", v - 1), ("<=", v), ("<=", v + 1)))
            else:
                op, n = rng.choice((("!=", v), ("<", v), ("<", v - 1), (">", v), (">", v + 1)))
            if n < 0:
                op, n = ("<=" if truth else ">"), v
            return Binary(op, Sym(s), self.number(n), variant=rng.randint(0, 1))
        return self.expr(1 if truth else 0, pc=None)

    def deadLines(self):
        """Lines of a branch not taken: never assembled, nested blocks skipped whole."""
        rng = self.rng
        choices = ("    nop", "    lda #$10", "    db 1, \"two\", undefined_name",
                   "dead_label%d: rts" % self.serial, "    jmp nowhere")
        lines = [rng.choice(choices) for _ in range(rng.randint(0, 3))]
        if rng.random() < 0.3:
            lines = (["    %s 1" % self.spell("if"), "    nop", "    " + self.spell("else"),
                      "    " + self.spell("endif")] + lines)
        return lines

    def ifBlock(self):
        """IF / ELSEIF / ELSE / ENDIF with one branch taken; the references get its lines."""
        rng = self.rng
        render = lambda e: e.render(ASM6)  # noqa: E731
        branches = rng.randint(1, 4)
        hasElse = rng.random() < 0.5
        taken = rng.randrange(branches + (1 if hasElse else 0))
        if taken < branches and rng.random() < 0.2 and self.known:
            test = rng.choice(("ifdef", "ifndef")) if taken == 0 else None
        else:
            test = None
        lines = []
        for i in range(branches + (1 if hasElse else 0)):
            if i < branches:
                keyword = self.spell("if" if i == 0 else "elseif")
                if i == 0 and test is not None:
                    known = rng.choice([s for s in self.known if s.asmName[0] not in "+-"])
                    name = known.asmName if (test == "ifdef") == (i == taken) else \
                        "never_defined%d" % self.serial
                    lines.append("    %s %s" % (self.spell(test), name))
                elif i <= taken:
                    lines.append("    %s %s" % (keyword, render(self.condition(i == taken))))
                else:
                    lines.append("    %s %s" % (keyword, render(self.expr(rng.randint(0, 1)))))
            else:
                lines.append("    " + self.spell("else"))
            if i == taken:
                self.program.add(AsmOnly(lines))
                lines = []
                self.filler(rng.randint(0, 12))
            else:
                lines += self.deadLines()
        lines.append("    " + self.spell("endif"))
        self.program.add(AsmOnly(lines))

    def bodyStatement(self):
        """A statement with the same bytes wherever it stands: no $, no label, no branch."""
        rng = self.rng
        r = rng.random()
        if r < 0.3:
            m = rng.choice([m for m, modes in OPCODES.items() if IMP in modes])
            return self.instruction(m, IMP)
        if r < 0.55:
            m = rng.choice([m for m, modes in OPCODES.items() if IMM in modes])
            return self.instruction(m, IMM, self.expr(rng.choice(IMMEDIATE_EDGES)))
        if r < 0.75:
            m = rng.choice([m for m, modes in OPCODES.items() if ZP in modes])
            return self.instruction(m, ZP, self.expr(self.byteTarget()))
        items = [self.stringItem() if rng.random() < 0.3 else self.expr(self.byteTarget())
                 for _ in range(rng.randint(1, 4))]
        return Data("db", items, self.spell("db"))

    def rept(self):
        rng = self.rng
        count = rng.randint(0, 4)
        body = [self.bodyStatement() for _ in range(rng.randint(1, 4))]
        if sum(b.size for b in body) * count > 200:
            return
        self.program.add(AsmOnly(["    %s %s" % (self.spell("rept"),
                                                self.expr(count, pc=None).render(ASM6))]))
        if count == 0:
            self.program.add(AsmOnly([line for b in body for line in b.asmLines()]))
        for k in range(count):
            for b in body:
                self.program.add(b if k == 0 else RefOnly(b))
        self.program.add(AsmOnly(["    " + self.spell("endr")]))

    # A macro body line: mnemonic, mode for a byte argument (zero page for an address), which
    # parameter, and an offset added to it.
    MACRO_LINES = (("lda", IMM, 0, 0), ("ldx", IMM, 1, 0), ("adc", IMM, 0, 1),
                   ("sta", ZP, 1, 0), ("ora", ZP, 0, 0), ("inc", ZP, 1, 1),
                   ("db", None, 0, 0), ("dw", None, 1, 0))

    def defineMacro(self):
        rng = self.rng
        self.serial += 1
        name = "mac%d_%s" % (self.serial, rng.choice(("set", "Put", "go")))
        params = ["p%d_%s" % (i, rng.choice(("val", "Addr", "n"))) for i in range(2)]
        body = [rng.choice(self.MACRO_LINES) for _ in range(rng.randint(1, 4))]
        lines = ["    %s %s %s" % (self.spell("macro"), name, ", ".join(params))]
        for mnemonic, mode, p, k in body:
            operand = params[p] + ("+%d" % k if k else "")
            if mode == IMM:
                lines.append("    %s #%s" % (mnemonic, operand))
            elif mode is None:
                lines.append("    %s %s" % (self.spell(mnemonic), operand))
            else:
                lines.append("    %s %s" % (mnemonic, operand))
        lines.append("    " + self.spell("endm"))
        self.program.add(AsmOnly(lines))
        self.macros.append((name, body))

    def macroArgument(self, limit):
        """An atom worth 0..limit: a number, or a name defined above (EQU names too)."""
        rng = self.rng
        usable = [s for s in self.known if s.asmName[0] not in "@+-" and
                  0 <= Sym(s).value() <= limit]
        if usable and rng.random() < 0.5:
            return Sym(rng.choice(usable))
        return self.number(rng.randint(0, limit))

    def callMacro(self):
        rng = self.rng
        if not self.macros:
            self.defineMacro()
            return
        name, body = rng.choice(self.macros)
        args = [self.macroArgument(0xFE), self.macroArgument(0xFE)]
        # A '#' before an argument is passed over where the body uses it as a value.
        asValue = [all(mode in (IMM, None) for _, mode, q, _ in body if q == p) for p in (0, 1)]
        hashes = ["#" if asValue[p] and rng.random() < 0.2 else "" for p in (0, 1)]
        self.program.add(AsmOnly(["    %s %s" % (name, ", ".join(
            h + a.render(ASM6) for h, a in zip(hashes, args)))]))
        for mnemonic, mode, p, k in body:
            expr = args[p] if not k else Binary("+", args[p], Num(k))
            if mode is None:
                s = Data(mnemonic, [expr], mnemonic)
            else:
                if mode == ZP and not expr.known():
                    mode = ABS
                s = self.instruction(mnemonic, mode, expr)
            self.program.add(RefOnly(s))

    # ---- whole program --------------------------------------------------------------

    def generate(self):
        rng = self.rng
        origin = rng.choice((rng.randint(0, 0x80), rng.randint(0x200, 0x8000),
                             rng.randint(0x200, 0x8000)))
        self.program.add(Directive("; generated program, seed-derived"))
        self.program.add(SetAddress("    %s %s" % (self.spell("org"),
                                                   self.number(origin).render(ASM6)), origin))
        self.program.address = origin
        chunks = (["instruction"] * 30 + ["branch"] * 10 + ["data"] * 8 + ["label"] * 4 +
                  ["constant"] * 4 + ["equ"] + ["enum"] + ["padding"] * 2 + ["base"] +
                  ["pending"] * 3 + ["forwardUse"] * 3 + ["comment"] + ["if"] * 3 +
                  ["rept"] * 2 + ["macro"] * 2)
        while len(self.program.statements) < self.budget:
            chunk = rng.choice(chunks)
            if chunk == "instruction":
                self.program.add(self.randomInstruction())
            elif chunk == "branch":
                self.branchProbe()
            elif chunk == "data":
                d = self.data(256)
                if d is not None:
                    self.program.add(d)
            elif chunk == "label":
                self.globalLabel()
            elif chunk == "constant":
                self.constant()
            elif chunk == "equ":
                self.equ()
            elif chunk == "enum":
                self.enum()
            elif chunk == "padding":
                self.padding()
            elif chunk == "base":
                self.base()
            elif chunk == "pending" and self.pendingLabels:
                self.placePending()
            elif chunk == "forwardUse":
                self.pendingLabel()
            elif chunk == "if":
                self.ifBlock()
            elif chunk == "rept":
                self.rept()
            elif chunk == "macro":
                self.callMacro()
            elif chunk == "comment":
                self.program.add(Directive("; " + self.comment() if rng.random() < 0.7 else ""))
        while self.pendingLabels:
            self.placePending()
        for s in self.forward:
            if s in self.derived:
                continue
            s.defined = True
            self.program.add(Constant(s, self.expr(s.value)))
        self.program.finish()
        return self.program



def generateProgram(seed, referenceName):
    return ProgramGenerator(seed, referenceName).generate()
