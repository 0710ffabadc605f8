"""One program with every documented opcode in every addressing mode, several operands each.

Operands sit at the edges: zero page $00/$7F/$FF, absolute $0100/$FFFF, absolute with a
small value that ours must keep absolute (a constant defined further down, or a mode with no
zero page form), immediates -128..255, branches at -128, 0 and +127.
"""

from dialects import REFERENCES
from expression import Binary, Num, Pc, Sym, Symbol, Unary
from opcode_table import ACC, IMM, IMP, INDX, INDY, OPCODES, REL, WIDER, ZP, ZPX, ZPY
from program import Program
from statements import Constant, Directive, Instruction, LabelText, SetAddress

ORIGIN = 0x8000


def _operands(mnemonic, mode, smallForward, edgeForward):
    hasNarrow = any(WIDER.get(n) == mode for n in OPCODES[mnemonic])
    if mode == IMM:
        return [Num(0x00, "hex"), Num(0x7F, "hex"), Num(0x80, "hex"), Num(0xFF, "hex"),
                Unary("neg", Num(1)), Unary("neg", Num(128))]
    if mode in (ZP, ZPX, ZPY, INDX, INDY):
        values = [Num(0x00, "hex", width=2), Num(0x7F, "hex"), Num(0xFF, "hex")]
        if mode in (INDX, INDY):
            values.append(Sym(smallForward))
        return values
    values = [Num(0x0100, "hex", width=4), Num(0x1234, "hex"), Num(0xFFFF, "hex")]
    if hasNarrow:
        # Defined below the line: ours must not shrink it to zero page.
        values += [Sym(smallForward), Sym(edgeForward)]
    else:
        values.append(Num(0x0012, "hex", width=4))
    return values


def opcodeProgram(referenceName):
    program = Program(REFERENCES[referenceName])
    program.add(Directive("; every documented opcode in every addressing mode"))
    program.add(SetAddress("    .org $%04X" % ORIGIN, ORIGIN))
    program.address = ORIGIN
    smallForward = Symbol("smallLater", "qsmall", 0x12)
    edgeForward = Symbol("edgeLater", "qedge", 0xFF)
    serial = 0
    for mnemonic, modes in OPCODES.items():
        for mode in modes:
            if mode == IMP:
                program.add(Instruction(mnemonic, mode))
            elif mode == ACC:
                program.add(Instruction(mnemonic, mode, writeAccumulator=True))
                program.add(Instruction(mnemonic, mode, upper=True, writeAccumulator=False))
            elif mode == REL:
                for offset in (-128, 0, 127):
                    pc = program.address
                    target = offset + 2
                    expr = Binary("+" if target >= 0 else "-", Pc(pc), Num(abs(target)))
                    program.add(Instruction(mnemonic, mode, expr))
                serial += 1
                back = Symbol("back%d" % serial, "qback%d" % serial, program.address)
                back.defined = True
                program.add(Instruction(mnemonic, mode, Sym(back), label=LabelText(back)))
                ahead = Symbol("ahead%d" % serial, "qahead%d" % serial)
                program.add(Instruction(mnemonic, mode, Sym(ahead)))
                program.placeLabel(ahead)
            else:
                for i, operand in enumerate(_operands(mnemonic, mode, smallForward,
                                                      edgeForward)):
                    program.add(Instruction(mnemonic, mode, operand, upper=i % 2 == 1,
                                            registerUpper=i % 3 == 1))
    for s in (smallForward, edgeForward):
        s.defined = True
        program.add(Constant(s, Num(s.value, "hex")))
    program.finish()
    return program

