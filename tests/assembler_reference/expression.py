"""Expression trees that know their value and how each dialect spells them.

A tree is built once and rendered for ours and for a reference. Its value is computed with
our semantics (32-bit signed, C precedence); the generator keeps every value and every
intermediate inside what the reference can hold exactly, so both must agree.
"""

# Our precedence levels, tightest first; a higher number binds tighter.
PRECEDENCE = {
    "*": 9, "/": 9, "%": 9,
    "+": 8, "-": 8,
    "<<": 7, ">>": 7,
    "<": 6, ">": 6, "<=": 6, ">=": 6,
    "==": 5, "!=": 5,
    "&": 4, "^": 3, "|": 2, "&&": 1, "||": 0,
}
UNARY_PRECEDENCE = 10
ATOM_PRECEDENCE = 11


class Unresolved(Exception):
    """A symbol's value is asked before the program that defines it is complete."""


class InvalidValue(Exception):
    """An operation our semantics and the reference's could disagree on (or reject)."""


class Symbol:
    """A name the program defines: a label, a constant, an EQU name or a nameless label.

    asmName is how ours writes it (a local's or nameless label's spelling); refName is unique
    in the whole program, so the references need no scoping rules. value is known once the
    generator placed or chose it; defined turns true where the source defines it, which is
    what "known when first met" means for our zero page choice.
    """

    def __init__(self, asmName, refName, value=None, equText=None):
        self.asmName = asmName
        self.refName = refName
        self.value = value
        self.defined = False
        self.equText = equText


class Expr:
    precedence = ATOM_PRECEDENCE

    def render(self, dialect, pcText=None):
        raise NotImplementedError

    def value(self):
        raise NotImplementedError

    def symbols(self):
        return []

    def hasPc(self):
        return False

    def known(self):
        """True when every symbol in it is defined above the line being written."""
        return all(s.defined for s in self.symbols())


class Num(Expr):
    STYLES = ("dec", "hex", "hexh", "bin", "binb", "char")

    def __init__(self, number, style="dec", upper=True, width=0):
        assert number >= 0
        self.number = number
        self.style = style
        self.upper = upper
        self.width = width

    def value(self):
        return self.number

    def render(self, dialect, pcText=None):
        n = self.number
        if dialect.name != "asm6":
            if self.style in ("hex", "hexh"):
                return "$%X" % n
            if self.style in ("bin", "binb"):
                return "%" + format(n, "b")
            return str(n)
        if self.style == "hex":
            digits = format(n, "0%dX" % self.width if self.width else "X")
            return "$" + (digits if self.upper else digits.lower())
        if self.style == "hexh":
            digits = format(n, "0%dX" % self.width if self.width else "X")
            digits = digits if self.upper else digits.lower()
            return ("0" + digits if not digits[0].isdigit() else digits) + "h"
        if self.style == "bin":
            return "%" + format(n, "0%db" % self.width if self.width else "b")
        if self.style == "binb":
            return format(n, "0%db" % self.width if self.width else "b") + "b"
        if self.style == "char":
            c = chr(n)
            return "'\\%s'" % c if c in "'\\" else "'%s'" % c
        return str(n)


class Sym(Expr):
    def __init__(self, symbol):
        self.symbol = symbol

    def value(self):
        if self.symbol.equText is not None:
            return self.symbol.equText.value()
        if self.symbol.value is None:
            raise Unresolved(self.symbol.asmName)
        return self.symbol.value

    def symbols(self):
        if self.symbol.equText is not None:
            return [self.symbol] + self.symbol.equText.symbols()
        return [self.symbol]

    def render(self, dialect, pcText=None):
        if dialect.name == "asm6":
            return self.symbol.asmName
        if self.symbol.equText is not None:
            return self.symbol.equText.render(dialect, pcText)
        return self.symbol.refName


class Pc(Expr):
    def __init__(self, address):
        self.address = address

    def value(self):
        return self.address

    def hasPc(self):
        return True

    def render(self, dialect, pcText=None):
        return pcText if pcText is not None else dialect.pc


def _operatorChars(text):
    return text[:1] in "+-<>!~%=&|^*/"


class Unary(Expr):
    precedence = UNARY_PRECEDENCE

    def __init__(self, op, child):
        self.op = op
        self.child = child

    def value(self):
        v = self.child.value()
        if self.op == "neg":
            return -v
        if self.op == "pos":
            return v
        if self.op == "not":
            return ~v
        if self.op == "lnot":
            return int(v == 0)
        if self.op == "lo":
            return v & 0xFF
        return (v >> 8) & 0xFF

    def symbols(self):
        return self.child.symbols()

    def hasPc(self):
        return self.child.hasPc()

    def render(self, dialect, pcText=None):
        inner = self.child.render(dialect, pcText)
        if self.child.precedence < ATOM_PRECEDENCE:
            inner = "(" + inner + ")"
        return dialect.unary[self.op] + inner


class Binary(Expr):
    def __init__(self, op, left, right, variant=0, tight=False):
        self.op = op
        self.left = left
        self.right = right
        self.variant = variant
        self.tight = tight and op != "%"
        self.precedence = PRECEDENCE[op]

    def value(self):
        a = self.left.value()
        b = self.right.value()
        op = self.op
        if op in ("/", "%"):
            # Only where truncating and flooring division agree, and never by zero.
            if a < 0 or b <= 0:
                raise InvalidValue("division of %d by %d" % (a, b))
            return a // b if op == "/" else a % b
        if op in ("<<", ">>"):
            if a < 0 or not 0 <= b <= 24:
                raise InvalidValue("shift of %d by %d" % (a, b))
            return a << b if op == "<<" else a >> b
        return {
            "*": lambda: a * b, "+": lambda: a + b, "-": lambda: a - b,
            "<": lambda: int(a < b), ">": lambda: int(a > b),
            "<=": lambda: int(a <= b), ">=": lambda: int(a >= b),
            "==": lambda: int(a == b), "!=": lambda: int(a != b),
            "&": lambda: a & b, "^": lambda: a ^ b, "|": lambda: a | b,
            "&&": lambda: int(a != 0 and b != 0), "||": lambda: int(a != 0 or b != 0),
        }[op]()

    def symbols(self):
        return self.left.symbols() + self.right.symbols()

    def hasPc(self):
        return self.left.hasPc() or self.right.hasPc()

    def render(self, dialect, pcText=None):
        left = self.left.render(dialect, pcText)
        right = self.right.render(dialect, pcText)
        if dialect.minimalParentheses:
            if self.left.precedence < self.precedence:
                left = "(" + left + ")"
            if self.right.precedence <= self.precedence:
                right = "(" + right + ")"
        else:
            if self.left.precedence < ATOM_PRECEDENCE:
                left = "(" + left + ")"
            if self.right.precedence < ATOM_PRECEDENCE:
                right = "(" + right + ")"
        spelling = dialect.binary[self.op]
        if isinstance(spelling, tuple):
            spelling = spelling[self.variant % len(spelling)]
        if self.tight and not _operatorChars(right):
            return left + spelling + right
        return left + " " + spelling + " " + right


def checkLimits(expr, limit):
    """Raises InvalidValue when the tree or any subtree leaves -limit..limit-1."""
    v = expr.value()
    if not -limit <= v < limit:
        raise InvalidValue("value %d out of range" % v)
    for child in (getattr(expr, "child", None), getattr(expr, "left", None),
                  getattr(expr, "right", None)):
        if child is not None:
            checkLimits(child, limit)
    return v
