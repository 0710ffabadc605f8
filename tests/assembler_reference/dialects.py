"""The three source dialects the checks write: ours (asm6 style), ca65 and xa.

A dialect says how an operator, a number, the current address and a forced zero page or
absolute operand are spelled, which operators it has with our meaning, and the range of
values its expressions can carry without loss. Expressions and statements ask it while they
render themselves; nothing here knows about programs.
"""

import dataclasses
import re


@dataclasses.dataclass(frozen=True)
class Dialect:
    name: str
    # Binary operator key to spelling; a missing key is an operator the dialect lacks.
    binary: dict
    unary: dict
    # Unary < and > may stand inside a larger expression, not only in front of it all.
    nestedLoHi: bool
    # Ours is written with the fewest parentheses its precedence allows, so that the
    # precedence table is tested; the references get every subexpression parenthesized.
    minimalParentheses: bool
    pc: str
    forceZeroPage: str
    forceAbsolute: str
    # Largest magnitude of a value (literal or intermediate) that the dialect keeps exact.
    valueLimit: int
    byteDirective: str
    wordDirective: str
    reserveDirective: str
    # Immediate and byte operands must lie in 0..255; a negative one is written as <(value).
    unsignedBytes: bool
    # xa keeps a line that names a symbol not yet defined in a small buffer and misreads
    # it when it overflows; such a line must cost at most this much (0: no limit).
    forwardLineBudget: int = 0


_COMMON_BINARY = {op: op for op in ("*", "/", "+", "-", "<<", ">>", "<", ">", "<=", ">=",
                                    "&", "^", "|", "&&", "||")}

ASM6 = Dialect(
    name="asm6",
    binary={**_COMMON_BINARY, "%": "%", "==": ("==", "="), "!=": ("!=", "<>")},
    unary={"neg": "-", "pos": "+", "not": "~", "lnot": "!", "lo": "<", "hi": ">"},
    nestedLoHi=True, minimalParentheses=True, pc="$", forceZeroPage="", forceAbsolute="",
    valueLimit=2**31, byteDirective=".db", wordDirective=".dw", reserveDirective=".dsb",
    unsignedBytes=False)

CA65 = Dialect(
    name="ca65",
    binary={**_COMMON_BINARY, "%": ".mod", "==": "=", "!=": "<>"},
    unary={"neg": "-", "pos": "+", "not": "~", "lnot": "!", "lo": "<", "hi": ">"},
    nestedLoHi=True, minimalParentheses=False, pc="*", forceZeroPage="z:", forceAbsolute="a:",
    valueLimit=2**31, byteDirective=".byte", wordDirective=".word", reserveDirective=".res",
    unsignedBytes=True)

# xa has no modulo, no bitwise or logical not (its ! forces absolute), reads < and > only in
# front of a whole expression, and truncates literals to 24 bits.
XA = Dialect(
    name="xa",
    binary={**_COMMON_BINARY, "==": "=", "!=": "<>"},
    unary={"neg": "-", "lo": "<", "hi": ">"},
    nestedLoHi=False, minimalParentheses=False, pc="*", forceZeroPage="`", forceAbsolute="!",
    valueLimit=2**23, byteDirective=".byt", wordDirective=".word", reserveDirective=".dsb",
    unsignedBytes=True, forwardLineBudget=90)

REFERENCES = {"ca65": CA65, "xa": XA}


def forwardLineCost(text):
    """xa's buffer cost of a line, measured on its behaviour: a number or a name takes
    about four bytes, any other character one."""
    words = re.findall(r"[$%]?[0-9A-Za-z_]+", text)
    return 4 * len(words) + len(re.sub(r"[$%]?[0-9A-Za-z_]+|\s", "", text))
