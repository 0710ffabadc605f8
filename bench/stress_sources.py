"""Programs that each stress one thing an assembler does besides plain lines, written for
ours, ca65 and (where it has the feature) xa; each trio assembles to the same bytes.

    macro    a 40-line macro called 500 times
    equ      1,000 EQU names (ca65 .define, xa #define), each used ten times
    if       blocks of IFs nested 24 deep, half of them skipped
    rept     a REPT of 20,000 two-line repetitions
    forward  5,000 calls of routines further down
    chain    5,000 "=" definitions, each one more than the next
"""


def _trio(ours, ca65, xa):
    if xa is not None:
        xa = ["*=$0000"] + xa  # xa starts at $1000 unless told
    return ["\n".join(x) + "\n" if x is not None else None for x in (ours, ca65, xa)]


def macroProgram(calls=500, body=40):
    lines = ["    lda #arg" if i % 2 == 0 else "    sta $%04X" % (0x300 + i)
             for i in range(body)]
    ours = ["macro fill arg"] + lines + ["endm"] + ["    fill %d" % (i & 0xFF)
                                                   for i in range(calls)]
    ca65 = [".macro fill arg"] + lines + [".endmacro"] + ["    fill %d" % (i & 0xFF)
                                                          for i in range(calls)]
    return _trio(ours, ca65, None)


def equProgram(names=1000, uses=10):
    ours, ca65, xa = [], [], []
    for i in range(names):
        value = "$%04X" % (0x1000 + i)
        ours.append("name%d equ %s" % (i, value))
        ca65.append(".define name%d %s" % (i, value))
        xa.append("#define name%d %s" % (i, value))
    for k in range(uses):
        for i in range(names):
            line = "    lda name%d" % ((i * 7 + k) % names)
            ours.append(line)
            ca65.append(line)
            xa.append(line)
    return _trio(ours, ca65, xa)


def ifProgram(blocks=200, depth=24):
    ours, ca65, xa = [], [], []
    for b in range(blocks):
        taken = b % 2
        for _ in range(depth):
            ours.append("    if %d" % taken)
            ca65.append("    .if %d" % taken)
            xa.append("#if %d" % taken)
        for i in range(5):
            line = "    lda $%04X" % (0x1000 + i)
            for lines in (ours, ca65, xa):
                lines.append(line)
        for _ in range(depth):
            ours.append("    endif")
            ca65.append("    .endif")
            xa.append("#endif")
        for lines in (ours, ca65, xa):
            lines.append("    nop")
    return _trio(ours, ca65, xa)


def reptProgram(count=20000):
    body = ["    lda $1234", "    sta $1235"]
    return _trio(["    rept %d" % count] + body + ["    endr"],
                 ["    .repeat %d" % count] + body + ["    .endrep"], None)


def forwardProgram(routines=5000):
    calls = ["    jsr routine%d" % i for i in range(routines)]
    bodies = []
    for i in range(routines):
        bodies += ["routine%d:" % i, "    rts"]
    lines = calls + bodies
    return _trio(lines, lines, lines)


def chainProgram(length=5000):
    lines = ["    .word c0, c%d" % (length // 2)]
    lines += ["c%d = c%d + 1" % (i, i + 1) for i in range(length - 1)]
    lines += ["c%d = 0" % (length - 1)]
    ours = [l.replace(".word", ".dw") for l in lines]
    return _trio(ours, lines, None)


def tenLineProgram():
    """Ten lines: a program as small as a program gets, where starting and finishing are
    all the work."""
    code = ["start:  lda #<text", "        sta $00", "        lda #>text", "        sta $01",
            "        ldy #4", "loop:   lda ($00),y", "        sta $2007", "        dey",
            "        bpl loop"]
    return _trio(["text:   .db \"HELLO\""] + code, ["text:   .byte \"HELLO\""] + code,
                 ["text:   .byt \"HELLO\""] + code)


STRESS = {
    "macro": macroProgram,
    "equ": equProgram,
    "if": ifProgram,
    "rept": reptProgram,
    "forward": forwardProgram,
    "chain": chainProgram,
}
