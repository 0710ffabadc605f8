"""A placed program: its statements, its source in ours and in a reference dialect, and the
bytes both must assemble to; it finds the statement behind any output offset."""

from statements import Label


class Program:
    def __init__(self, reference):
        self.reference = reference
        self.statements = []
        self.address = 0
        self.offset = 0

    def add(self, statement):
        statement.address = self.address
        statement.offset = self.offset
        self.statements.append(statement)
        self.address += statement.size
        self.offset += statement.size
        return statement

    def placeLabel(self, symbol, colon=True):
        symbol.value = self.address
        symbol.defined = True
        return self.add(Label(symbol, colon))

    def finish(self):
        """Renders both sources and computes the expected bytes; call once, when complete."""
        self.asmLines, self.refLines = [], []
        self.asmLineOf, self.refLineOf = [], []
        out = bytearray()
        for s in self.statements:
            self.asmLineOf.append(len(self.asmLines) + 1)
            self.refLineOf.append(len(self.refLines) + 1)
            self.asmLines += s.asmLines()
            self.refLines += s.refLines(self.reference)
            data = s.bytes()
            assert len(data) == s.size, (type(s).__name__, s.asmLines(), len(data), s.size)
            out += data
        self.expected = bytes(out)
        self.asmText = "\n".join(self.asmLines) + "\n"
        self.refText = "\n".join(self.refLines) + "\n"

    def statementAt(self, offset):
        """Index of the statement that emits the byte at offset (the last one if beyond)."""
        for i, s in enumerate(self.statements):
            if s.size and s.offset <= offset < s.offset + s.size:
                return i
        return len(self.statements) - 1

    def describe(self, index, ours, reference):
        """The statement's lines in both dialects and the bytes each assembler gave for it."""
        s = self.statements[index]
        asmText = "\n".join(s.asmLines())
        refText = "\n".join(s.refLines(self.reference))
        lo, hi = s.offset, s.offset + max(s.size, 1)
        return ("  ours line %d: %s\n  %s line %d: %s\n  address $%04X, output offset %d\n"
                "  ours:      %s\n  %-10s %s\n  expected:  %s" % (
                    self.asmLineOf[index], asmText.replace("\n", " | "), self.reference.name,
                    self.refLineOf[index], refText.replace("\n", " | "), s.address, s.offset,
                    _hex(ours[lo:hi]), self.reference.name + ":", _hex(reference[lo:hi]),
                    _hex(self.expected[lo:hi])))


def _hex(data):
    return " ".join("%02X" % b for b in data) if data else "(nothing)"

