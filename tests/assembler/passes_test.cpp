// How many passes an assembly takes: one when no size hangs on a value not yet known (such
// values are filled in at the end of it), chains of definitions of any length settle, and a
// program whose sizes keep flipping is an error naming the label that moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "asm_test_support.h"

namespace {

using asm6_test::assembleSource;
using asm6_test::errorText;
using asm6_test::hexBytes;
using asm6_test::toHex;

// n definitions, each one more than the next, the last one 0: a0 is n - 1.
std::string chain(int n, bool shuffled) {
    std::vector<std::string> lines;
    for (int i = 0; i < n - 1; ++i) {
        lines.push_back("a" + std::to_string(i) + " = a" + std::to_string(i + 1) + " + 1\n");
    }
    lines.push_back("a" + std::to_string(n - 1) + " = 0\n");
    if (shuffled) std::shuffle(lines.begin(), lines.end(), std::mt19937(8));
    std::string source = " dw a0\n";
    for (const std::string& l : lines) source += l;
    return source + " dw a0\n";
}

TEST(AssemblerPasses, ChainsOfDefinitionsSettleWhateverTheirLength) {
    for (int n : {2, 16, 17, 100, 5000}) {
        for (bool shuffled : {false, true}) {
            asm6::AssemblyResult r = assembleSource(chain(n, shuffled));
            ASSERT_TRUE(r.ok) << n << "\n" << errorText(r);
            std::uint8_t lo = static_cast<std::uint8_t>((n - 1) & 0xFF);
            std::uint8_t hi = static_cast<std::uint8_t>((n - 1) >> 8);
            EXPECT_EQ(r.output, (std::vector<std::uint8_t>{lo, hi, lo, hi})) << n;
            // The chain is worked out at the end of the first pass, the dw filled in then.
            EXPECT_EQ(r.passes, 1) << n << (shuffled ? " shuffled" : "");
        }
    }
}

TEST(AssemblerPasses, DeferredDefinitionsKeepTheirScopeAndAddress) {
    struct Row {
        const char* source;
        const char* expected;
    };
    for (const Row& row : std::vector<Row>{
             {"macro m\nv = w + 1\n db v\nendm\n m\nw = 5", "06"},
             {" org $10\nhere = $ + later\n dw here\nlater = 2", "12 00"},
             {"top:\n@l = @m + 1\n db @l\n@m = 3", "04"},
             {"rept 2\nv = w\n db v\nendr\nw = 7", "07 07"},
             {" lda a\na = b\nb = $1234", "AD 34 12"},
             {" lda a\na = b\nb = $12", "AD 12 00"},  // not known when met: absolute
             // Given another value later: each use gets the one in force on its line.
             {"x = fwd\n dw x\nx = 5\n dw x\nfwd = 7", "07 00 05 00"},
         }) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_TRUE(r.ok) << row.source << "\n" << errorText(r);
        EXPECT_EQ(toHex(r.output), toHex(hexBytes(row.expected))) << row.source;
    }
}

TEST(AssemblerPasses, OnePassWhenNoSizeHangsOnALaterValue) {
    struct Row {
        const char* source;
        const char* expected;  // empty: an error
        int passes;
    };
    for (const Row& row : std::vector<Row>{
             {" jmp later\n bne later\n dw later, later-1\n db <later, >later\n dl later\n"
              " dh later\nlater: rts",
              "4C 0D 00 D0 08 0D 00 0C 00 0D 00 0D 00 60", 1},
             {" lda #<data\n lda (zp,x)\n lda (zp),y\n stx zp,y\nzp = $12\ndata:",
              "A9 08 A1 12 B1 12 96 12", 1},
             {" beq +\n nop\n+ bne ++\n nop\n++ rts", "F0 01 EA D0 01 EA 60", 1},
             {"macro m\n jmp @x\n@x: rts\nendm\n m\n m", "4C 03 00 60 4C 07 00 60", 1},
             {"main:\n jmp @done\n@done: rts", "4C 03 00 60", 1},
             {" lda later\nlater = $10", "AD 10 00", 1},  // absolute: not known when met
             // A size that hangs on a later value: a second pass.
             {" dsb later\nlater = 2", "00 00", 2},
             // A value the end of the first pass finds out of range: the second pass says so.
             {" lda #later\nlater = $300", "AD 00 03", 2},
             {" bne far\n dsb 200\nfar:", "", 2},
         }) {
        asm6::AssemblyResult r = assembleSource(row.source);
        if (row.expected[0] != '\0') {
            EXPECT_TRUE(r.ok) << row.source << "\n" << errorText(r);
            EXPECT_EQ(toHex(r.output), toHex(hexBytes(row.expected))) << row.source;
        } else {
            EXPECT_FALSE(r.ok) << row.source;
        }
        EXPECT_EQ(r.passes, row.passes) << row.source;
    }
}

// Uses of names of every length up to 20 (the kept texts are copied in pieces that change at
// 2, 4, 8 and 16 bytes), some in a REPT or beside a nameless label, so that each fixup's text,
// scopes and nameless labels must be found after those of the one before. Defined after their
// uses, they are filled in at the end of the first pass: the bytes are those of the same
// program with the definitions first.
TEST(AssemblerPasses, ValuesFilledInLaterAreThoseOfTheirOwnText) {
    const std::string letters = "abcdefghijklmnopqrst";
    std::string uses = " org $8000\n";
    std::string definitions;
    for (std::size_t n = 1; n <= letters.size(); ++n) {
        const std::string name = letters.substr(0, n);
        switch (n % 4) {
            case 0:
                uses += " jmp " + name + "\n";
                break;
            case 1:
                uses += " dw " + name + "+1, " + name + "\n";
                break;
            case 2:
                uses += " rept 2\n lda " + name + ",x\n endr\n";
                break;
            default:
                uses += " beq +\n dw " + name + "\n+ db <" + name + "\n";
                break;
        }
        definitions += name + " = $" + std::to_string(1000 + 37 * n) + "\n";
    }
    asm6::AssemblyResult later = assembleSource(uses + definitions);
    asm6::AssemblyResult first = assembleSource(definitions + uses);
    ASSERT_TRUE(later.ok) << errorText(later);
    ASSERT_TRUE(first.ok) << errorText(first);
    EXPECT_EQ(toHex(later.output), toHex(first.output));
    EXPECT_EQ(later.passes, 1);
}

// Each common shape of operand, with its value known when met, filled in at the end of the
// first pass, or (in an ENUM, which keeps no fixups) worked out by a second pass: the bytes of
// the mode the value and the instruction's row give, and no more passes than that needs.
TEST(AssemblerPasses, EveryCommonOperandShapeWithKnownAndLaterValues) {
    struct Row {
        const char* source;
        const char* expected;
        int passes;
        std::size_t warnings;
    };
    for (const Row& row : std::vector<Row>{
             // Later values after '#', with ",X" and ",Y", in both indirect forms, as branch
             // targets, and where only zero page has the index.
             // (The first line records a choice between zero page and absolute, as programs
             // mostly have before a '#' of a later value.)
             {" lda 5\n ldx #<data\n ldy #>data\n cmp #data-2\n rts\ndata:",
              "A5 05 A2 09 A0 00 C9 07 60", 1, 0},
             {" lda data,x\n sta data+1,y\n ldx data,y\n inc data,x\ndata:",
              "BD 0C 00 99 0D 00 BE 0C 00 FE 0C 00", 1, 0},
             {" lda (zp,x)\n sta (zp),y\n lda ( zp ),y\n jmp (vec)\nzp = $12\nvec = $1234",
              "A1 12 91 12 B1 12 6C 34 12", 1, 0},
             {" stx zp,y\n sty zp,x\n lda zp-1\nzp = $20", "96 20 94 20 AD 1F 00", 1, 0},
             {" bne later\n bcs later+1\nlater: rts", "D0 02 B0 01 60", 1, 0},
             {" enum $10\n lda later,x\nhere:\n ende\n dw here\nlater = $20", "13 00", 2, 0},
             // Known values: numbers, names, offsets, '<' and '>', the accumulator.
             {" lda $10,x\n lda $1234,y\n ldx #$4B\n asl a\n lda #<$1234+1\n lda #>$1234\n"
              " adc 10\n ora (2),y",
              "B5 10 B9 34 12 A2 4B 0A A9 35 A9 12 65 0A 11 02", 1, 0},
             {"tab = $40\n lda tab+1,x\n sta tab-$40\n eor (tab+2,x)\n jmp tab+$1000",
              "B5 41 85 00 41 42 4C 40 10", 1, 0},
             {"back: nop\n bne back\n jmp back+1\n lda back,x\n lda back,y",
              "EA D0 FD 4C 01 00 B5 00 B9 00 00", 1, 0},
             // An immediate value wider than a byte: a memory operand, with a warning.
             {" lda #$1234\n ldx #300", "AD 34 12 AE 2C 01", 1, 2},
         }) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_TRUE(r.ok) << row.source << "\n" << errorText(r);
        EXPECT_EQ(toHex(r.output), toHex(hexBytes(row.expected))) << row.source;
        EXPECT_EQ(r.passes, row.passes) << row.source;
        EXPECT_EQ(r.warnings.size(), row.warnings) << row.source;
    }
}

TEST(AssemblerPasses, ValuesThatNeverSettleAreAnError) {
    struct Row {
        const char* source;
        const char* expected;
    };
    for (const Row& row : std::vector<Row>{
             // A size that keeps flipping: the passes come back to earlier values.
             {" if x = 0\n nop\n endif\nx:\n",
              "4: the addresses never settle: 'x' keeps changing (a size or value that depends "
              "on itself?)\n"},
             // An address that grows with every pass and never comes back.
             {" dsb x + 1\nx:\n",
              "2: the addresses never settle: 'x' keeps changing (a size or value that depends "
              "on itself?)\n"},
         }) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_FALSE(r.ok) << row.source;
        EXPECT_EQ(errorText(r), row.expected) << row.source;
    }
}

}  // namespace
