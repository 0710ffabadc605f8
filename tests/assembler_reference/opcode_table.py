"""The 151 documented 6502 opcodes: one row per mnemonic, mode to opcode byte.

Written out here from the processor's published instruction set, independently of the
assembler under test, so that a wrong row there cannot hide behind the same row here.
"""

IMP, ACC, IMM, ZP, ZPX, ZPY, ABS, ABSX, ABSY, IND, INDX, INDY, REL = (
    "imp", "acc", "imm", "zp", "zpx", "zpy", "abs", "absx", "absy", "ind", "indx", "indy", "rel")

# Bytes of the operand, after the opcode byte.
OPERAND_SIZE = {IMP: 0, ACC: 0, IMM: 1, ZP: 1, ZPX: 1, ZPY: 1, ABS: 2, ABSX: 2, ABSY: 2,
                IND: 2, INDX: 1, INDY: 1, REL: 1}

# The absolute mode each zero page mode widens to when its operand is not known to be small.
WIDER = {ZP: ABS, ZPX: ABSX, ZPY: ABSY}
NARROWER = {wide: narrow for narrow, wide in WIDER.items()}

_ALU = (IMM, ZP, ZPX, ABS, ABSX, ABSY, INDX, INDY)
_SHIFT = (ACC, ZP, ZPX, ABS, ABSX)


def _alu(base):
    """The eight modes of ORA/AND/EOR/ADC/LDA/CMP/SBC follow one layout from a base."""
    offsets = (0x09, 0x05, 0x15, 0x0D, 0x1D, 0x19, 0x01, 0x11)
    return dict(zip(_ALU, (base + o for o in offsets)))


def _shift(base):
    offsets = (0x0A, 0x06, 0x16, 0x0E, 0x1E)
    return dict(zip(_SHIFT, (base + o for o in offsets)))


OPCODES = {
    "adc": _alu(0x60), "and": _alu(0x20), "cmp": _alu(0xC0), "eor": _alu(0x40),
    "lda": _alu(0xA0), "ora": _alu(0x00), "sbc": _alu(0xE0),
    "sta": {ZP: 0x85, ZPX: 0x95, ABS: 0x8D, ABSX: 0x9D, ABSY: 0x99, INDX: 0x81, INDY: 0x91},
    "asl": _shift(0x00), "rol": _shift(0x20), "lsr": _shift(0x40), "ror": _shift(0x60),
    "ldx": {IMM: 0xA2, ZP: 0xA6, ZPY: 0xB6, ABS: 0xAE, ABSY: 0xBE},
    "ldy": {IMM: 0xA0, ZP: 0xA4, ZPX: 0xB4, ABS: 0xAC, ABSX: 0xBC},
    "stx": {ZP: 0x86, ZPY: 0x96, ABS: 0x8E},
    "sty": {ZP: 0x84, ZPX: 0x94, ABS: 0x8C},
    "cpx": {IMM: 0xE0, ZP: 0xE4, ABS: 0xEC},
    "cpy": {IMM: 0xC0, ZP: 0xC4, ABS: 0xCC},
    "dec": {ZP: 0xC6, ZPX: 0xD6, ABS: 0xCE, ABSX: 0xDE},
    "inc": {ZP: 0xE6, ZPX: 0xF6, ABS: 0xEE, ABSX: 0xFE},
    "bit": {ZP: 0x24, ABS: 0x2C},
    "jmp": {ABS: 0x4C, IND: 0x6C},
    "jsr": {ABS: 0x20},
    "bpl": {REL: 0x10}, "bmi": {REL: 0x30}, "bvc": {REL: 0x50}, "bvs": {REL: 0x70},
    "bcc": {REL: 0x90}, "bcs": {REL: 0xB0}, "bne": {REL: 0xD0}, "beq": {REL: 0xF0},
    "brk": {IMP: 0x00}, "rti": {IMP: 0x40}, "rts": {IMP: 0x60}, "php": {IMP: 0x08},
    "plp": {IMP: 0x28}, "pha": {IMP: 0x48}, "pla": {IMP: 0x68}, "clc": {IMP: 0x18},
    "sec": {IMP: 0x38}, "cli": {IMP: 0x58}, "sei": {IMP: 0x78}, "clv": {IMP: 0xB8},
    "cld": {IMP: 0xD8}, "sed": {IMP: 0xF8}, "dey": {IMP: 0x88}, "dex": {IMP: 0xCA},
    "iny": {IMP: 0xC8}, "inx": {IMP: 0xE8}, "tax": {IMP: 0xAA}, "txa": {IMP: 0x8A},
    "tay": {IMP: 0xA8}, "tya": {IMP: 0x98}, "tsx": {IMP: 0xBA}, "txs": {IMP: 0x9A},
    "nop": {IMP: 0xEA},
}

OPCODE_COUNT = 151
assert sum(len(modes) for modes in OPCODES.values()) == OPCODE_COUNT
assert len(OPCODES) == 56
assert len({op for modes in OPCODES.values() for op in modes.values()}) == OPCODE_COUNT


def instructionSize(mode):
    return 1 + OPERAND_SIZE[mode]
