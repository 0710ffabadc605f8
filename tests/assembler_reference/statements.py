"""Statements of a generated program: each renders itself for ours and for a reference and
knows the bytes it must assemble to.

A statement gets its address and size when the generator places it; its bytes are asked
only when the whole program is placed, so forward references can be resolved.
"""

from dialects import ASM6 as ASM6_DIALECT
from expression import ATOM_PRECEDENCE
from opcode_table import (ABS, ABSX, ABSY, ACC, IMM, IMP, IND, INDX, INDY, NARROWER, OPCODES, REL,
                          WIDER, ZP, ZPX, ZPY, instructionSize)

INDENT = "    "


class Statement:
    address = 0
    size = 0

    def asmLines(self):
        return []

    def refLines(self, dialect):
        return []

    def bytes(self):
        return b""


def _fullyWrapped(text):
    if not text.startswith("(") or not text.endswith(")"):
        return False
    depth = 0
    quoted = False
    escaped = False  # '\'' is one character constant
    for i, c in enumerate(text):
        if escaped:
            escaped = False
            continue
        if quoted and c == "\\":
            escaped = True
            continue
        if c == "'":
            quoted = not quoted
        if quoted:
            continue
        depth += (c == "(") - (c == ")")
        if depth == 0 and i < len(text) - 1:
            return False
    return True


def _referenceOperand(expr, dialect):
    """The references read a leading ( as indirect addressing; 0+ keeps it an expression."""
    text = expr.render(dialect)
    return "0+" + text if text.startswith("(") else text


def _isPlainName(expr):
    """A name that stays a name in ours' text: not an EQU name, not a nameless label."""
    symbol = getattr(expr, "symbol", None)
    return (symbol is not None and symbol.equText is None and
            (symbol.asmName[0].isalpha() or symbol.asmName[0] in "_@"))


def _hasBothWidths(mnemonic, mode):
    modes = OPCODES[mnemonic]
    narrow = NARROWER.get(mode, mode)
    return narrow in WIDER and narrow in modes and WIDER[narrow] in modes


class Instruction(Statement):
    """One instruction. style holds ours' spelling choices: mnemonic case, register case,
    whether the accumulator is written, and a label on the same line."""

    def __init__(self, mnemonic, mode, expr=None, upper=False, registerUpper=False,
                 writeAccumulator=False, label=None, comment=None, colonAfterName=False):
        assert mode in OPCODES[mnemonic], (mnemonic, mode)
        self.mnemonic = mnemonic
        self.mode = mode
        self.expr = expr
        self.upper = upper
        self.registerUpper = registerUpper
        self.writeAccumulator = writeAccumulator
        self.label = label
        self.comment = comment
        # Ours may write a label operand with its colon ("jmp skip:").
        self.colonAfterName = colonAfterName and _isPlainName(expr)
        self.size = instructionSize(mode)

    def _operand(self, text, dialect):
        reg = (lambda r: r.upper()) if self.registerUpper and dialect.name == "asm6" else str
        m = self.mode
        if m == IMP:
            return ""
        if m == ACC:
            if dialect.name == "xa":
                return ""
            return reg("a") if self.writeAccumulator or dialect.name == "ca65" else ""
        if m == IMM:
            return "#" + text
        if m in (ZP, ABS, REL):
            return text
        if m in (ZPX, ABSX):
            return text + "," + reg("x")
        if m in (ZPY, ABSY):
            return text + "," + reg("y")
        if m == IND:
            return "(" + text + ")"
        if m == INDX:
            return "(" + text + "," + reg("x") + ")"
        return "(" + text + ")," + reg("y")

    def _line(self, labelText, mnemonic, operand):
        body = mnemonic + (" " + operand if operand else "")
        return (labelText + " " + body) if labelText else INDENT + body

    def asmLines(self):
        text = self.expr.render(ASM6_DIALECT) if self.expr is not None else ""
        if self.colonAfterName:
            text += ":"
        assert self.mode in (IND, INDX, INDY) or not _fullyWrapped(text), text
        mnemonic = self.mnemonic.upper() if self.upper else self.mnemonic
        labelText = self.label.asmText() if self.label else ""
        line = self._line(labelText, mnemonic, self._operand(text, ASM6_DIALECT))
        return [line + (" ; " + self.comment if self.comment else "")]

    def refLines(self, dialect):
        text = ""
        if self.expr is not None:
            if self.mode == IMM:
                text = self.expr.render(dialect)
                if dialect.unsignedBytes and self.expr.value() < 0:
                    text = "<(" + text + ")"
            elif self.mode in (IND, INDX, INDY):
                text = self.expr.render(dialect)
            else:
                text = _referenceOperand(self.expr, dialect)
                if _hasBothWidths(self.mnemonic, self.mode):
                    narrow = self.mode in (ZP, ZPX, ZPY)
                    force = dialect.forceZeroPage if narrow else dialect.forceAbsolute
                    text = force + text
        labelText = self.label.refText(dialect) if self.label else ""
        return [self._line(labelText, self.mnemonic, self._operand(text, dialect))]

    def bytes(self):
        opcode = OPCODES[self.mnemonic][self.mode]
        if self.expr is None:
            return bytes([opcode])
        v = self.expr.value()
        if self.mode == REL:
            offset = v - (self.address + 2)
            assert -128 <= offset <= 127, (self.address, v)
            return bytes([opcode, offset & 0xFF])
        if self.size == 2:
            assert (-128 <= v <= 255) if self.mode == IMM else (0 <= v <= 255), (self.mode, v)
            return bytes([opcode, v & 0xFF])
        assert 0 <= v <= 0xFFFF, v
        return bytes([opcode, v & 0xFF, v >> 8])


class LabelText:
    """A label written before a statement or alone on its line; ours may put blanks before
    its colon ("loop :")."""

    def __init__(self, symbol, colon=True, blankBeforeColon=False):
        self.symbol = symbol
        self.colon = colon
        self.blankBeforeColon = blankBeforeColon

    def asmText(self):
        if not self.colon:
            return self.symbol.asmName
        return self.symbol.asmName + (" :" if self.blankBeforeColon else ":")

    def refText(self, dialect):
        return self.symbol.refName + ":"


class Label(Statement):
    def __init__(self, symbol, colon=True):
        self.text = LabelText(symbol, colon)

    def asmLines(self):
        return [self.text.asmText()]

    def refLines(self, dialect):
        return [self.text.refText(dialect)]


class Constant(Statement):
    """name = expr; also ours' BASE written as $ = addr reuses the form."""

    def __init__(self, symbol, expr, tight=False):
        self.symbol = symbol
        self.expr = expr
        self.tight = tight

    def asmLines(self):
        eq = "=" if self.tight else " = "
        return [self.symbol.asmName + eq + self.expr.render(ASM6_DIALECT)]

    def refLines(self, dialect):
        return [self.symbol.refName + " = " + self.expr.render(dialect)]


class Equ(Statement):
    """name EQU text (keyword as ours spells it: EQU, .equ, . equ): the references see the
    text in place of every use instead."""

    def __init__(self, symbol, keyword="EQU"):
        self.symbol = symbol
        self.keyword = keyword

    def asmLines(self):
        return [self.symbol.asmName + " " + self.keyword + " " +
                self.symbol.equText.render(ASM6_DIALECT)]


class StringItem:
    """A quoted string in a byte list; add is ours' "ABC"+n, added to every character."""

    def __init__(self, text, add=0):
        self.text = text
        self.add = add

    def asmText(self):
        quoted = '"' + "".join("\\" + c if c in '"\\' else c for c in self.text) + '"'
        return quoted + ("+%d" % self.add if self.add else "")

    def values(self):
        return [ord(c) + self.add for c in self.text]

    def refText(self, dialect):
        # xa reads ^ in a string as a control character prefix; ; and : end its statements.
        if self.add or any(c in '"\\;:\'^' for c in self.text):
            return ", ".join(str(v) for v in self.values())
        return '"' + self.text + '"'


class Data(Statement):
    """DB / DW / DL / DH lists; directive is ours' spelling of it."""

    def __init__(self, kind, items, directive, pcLabel=None, label=None, hashed=()):
        self.kind = kind
        self.items = items
        self.hashed = set(hashed)  # items ours writes with a '#' before them (".db #5")
        self.directive = directive
        self.pcLabel = pcLabel
        self.label = label
        unit = 2 if kind == "dw" else 1
        self.size = sum(len(i.values()) if isinstance(i, StringItem) else unit for i in items)
        # Known here means defined above this line, so it must be asked now.
        self.namesForward = any(not isinstance(i, StringItem) and not i.known() for i in items)

    def asmLines(self):
        parts = [i.asmText() if isinstance(i, StringItem) else
                 ("#" if n in self.hashed else "") + i.render(ASM6_DIALECT)
                 for n, i in enumerate(self.items)]
        head = self.label.asmText() + " " if self.label else INDENT
        return [head + self.directive + " " + ", ".join(parts)]

    def refLines(self, dialect):
        lines = []
        pcText = None
        if any(not isinstance(i, StringItem) and i.hasPc() for i in self.items):
            # ca65 moves * along a data list; a label pins the line's own address.
            pcText = self.pcLabel
            lines.append(pcText + ":")
        parts = []
        for item in self.items:
            if isinstance(item, StringItem):
                parts.append(item.refText(dialect))
                continue
            text = item.render(dialect, pcText)
            wrap = "(" + text + ")" if item.precedence < ATOM_PRECEDENCE else text
            if self.kind == "dl":
                text = "<" + wrap
            elif self.kind == "dh":
                text = ">" + wrap
            parts.append(text)
        directive = dialect.wordDirective if self.kind == "dw" else dialect.byteDirective
        head = self.label.refText(dialect) + " " if self.label else INDENT
        if dialect.forwardLineBudget and self.namesForward:
            lines.append(head + directive + " " + parts[0])
            lines += [INDENT + directive + " " + p for p in parts[1:]]
        else:
            lines.append(head + directive + " " + ", ".join(parts))
        return lines

    def bytes(self):
        out = bytearray()
        for item in self.items:
            if isinstance(item, StringItem):
                for v in item.values():
                    assert 0 <= v <= 255
                    out.append(v)
                continue
            v = item.value()
            if self.kind == "dw":
                assert 0 <= v <= 0xFFFF, v
                out += bytes([v & 0xFF, v >> 8])
            elif self.kind == "db":
                assert 0 <= v <= 255, v
                out.append(v)
            elif self.kind == "dl":
                out.append(v & 0xFF)
            else:
                out.append((v >> 8) & 0xFF)
        return bytes(out)


class Hex(Statement):
    """HEX with its digits grouped as ours writes them (pairs separated or run together)."""

    def __init__(self, groups, directive, upperDigits):
        self.groups = groups
        self.directive = directive
        self.upperDigits = upperDigits
        self.size = sum(len(g) for g in groups)

    def asmLines(self):
        text = " ".join("".join("%02X" % b for b in g) for g in self.groups)
        return [INDENT + self.directive + " " + (text if self.upperDigits else text.lower())]

    def refLines(self, dialect):
        values = [b for g in self.groups for b in g]
        return [INDENT + dialect.byteDirective + " " + ", ".join("$%02X" % b for b in values)]

    def bytes(self):
        return bytes(b for g in self.groups for b in g)


def referenceFill(dialect, count, fill):
    if count == 0:
        return []
    return [INDENT + "%s %d, $%02X" % (dialect.reserveDirective, count, fill)]


class Reserve(Statement):
    """DSB n[,fill] / DSW n[,fill]; fill is the explicit one or None for FILLVALUE's."""

    def __init__(self, count, fill, explicitFill, words, directive):
        self.count = count
        self.fill = fill
        self.explicitFill = explicitFill
        self.words = words
        self.directive = directive
        self.size = count.value() * (2 if words else 1)

    def asmLines(self):
        text = INDENT + self.directive + " " + self.count.render(ASM6_DIALECT)
        if self.explicitFill is not None:
            text += ", " + self.explicitFill.render(ASM6_DIALECT)
        return [text]

    def refLines(self, dialect):
        if not self.words:
            return referenceFill(dialect, self.size, self.fill)
        if self.count.value() == 0:
            return []
        pair = "$%04X" % self.fill
        return [INDENT + dialect.wordDirective + " " + ", ".join([pair] * self.count.value())]

    def bytes(self):
        if self.words:
            return bytes([self.fill & 0xFF, self.fill >> 8]) * self.count.value()
        return bytes([self.fill]) * self.size


class Padding(Statement):
    """A later ORG, PAD or ALIGN: ours computes the gap, the references get it spelled out."""

    def __init__(self, directive, argument, explicitFill, fill, size):
        self.directive = directive
        self.argument = argument
        self.explicitFill = explicitFill
        self.fill = fill
        self.size = size

    def asmLines(self):
        text = INDENT + self.directive + " " + self.argument.render(ASM6_DIALECT)
        if self.explicitFill is not None:
            text += ", " + self.explicitFill.render(ASM6_DIALECT)
        return [text]

    def refLines(self, dialect):
        return referenceFill(dialect, self.size, self.fill)

    def bytes(self):
        return bytes([self.fill]) * self.size


class Directive(Statement):
    """A line that emits nothing in any dialect: FILLVALUE, a comment, a blank line."""

    def __init__(self, asmText, refText=None):
        self.asmText = asmText
        self.refText = refText

    def asmLines(self):
        return [self.asmText]

    def refLines(self, dialect):
        return [self.refText] if self.refText is not None else []


class SetAddress(Statement):
    """The first ORG, or BASE / $ = later: moves the address without emitting."""

    def __init__(self, asmText, address):
        self.asmText = asmText
        self.target = address

    def asmLines(self):
        return [self.asmText]

    def refLines(self, dialect):
        if dialect.name == "xa":
            return ["*=$%04X" % self.target]
        return [INDENT + ".org $%04X" % self.target]


class Enum(Statement):
    """ENUM addr ... ENDE: names with addresses, nothing emitted; the references get
    constants."""

    def __init__(self, startText, entries, enumDirective, endDirective):
        self.startText = startText
        self.entries = entries  # (symbol, directive text, byte count)
        self.enumDirective = enumDirective
        self.endDirective = endDirective

    def asmLines(self):
        lines = [INDENT + self.enumDirective + " " + self.startText]
        for symbol, directive, _ in self.entries:
            lines.append(symbol.asmName + " " + directive)
        lines.append(INDENT + self.endDirective)
        return lines

    def refLines(self, dialect):
        return ["%s = $%04X" % (s.refName, s.value) for s, _, _ in self.entries]


class AsmOnly(Statement):
    """Lines only ours sees: IF, ELSEIF, ELSE and ENDIF with the branches not taken, REPT and
    ENDR, a macro's definition or call. The references get what they stand for as other
    statements."""

    def __init__(self, lines):
        self.lines = lines

    def asmLines(self):
        return list(self.lines)


class RefOnly(Statement):
    """A statement of a REPT repetition after the first or of a macro expansion: its bytes and
    its lines in the references, but no lines in ours (ours writes the body once)."""

    def __init__(self, inner):
        self.inner = inner
        self.size = inner.size

    def refLines(self, dialect):
        self.inner.address = self.address
        return self.inner.refLines(dialect)

    def bytes(self):
        self.inner.address = self.address
        self.inner.offset = self.offset
        return self.inner.bytes()
