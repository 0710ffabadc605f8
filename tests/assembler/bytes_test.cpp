// Small sources and the bytes they must assemble to, one row per syntax feature or directive,
// with rows on each side of every boundary.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace {

using asm6_test::assembleSource;
using asm6_test::errorText;
using asm6_test::hexBytes;
using asm6_test::toHex;

struct BytesRow {
    const char* source;
    const char* expected;
};

void checkRows(const std::vector<BytesRow>& rows) {
    for (const BytesRow& row : rows) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_TRUE(r.ok) << "source:\n" << row.source << "\nerrors:\n" << errorText(r);
        EXPECT_EQ(toHex(r.output), toHex(hexBytes(row.expected))) << "source:\n" << row.source;
    }
}

TEST(AssemblerBytes, Numbers) {
    checkRows({
        {"db 123", "7B"},
        {"db $1F, $1f", "1F 1F"},
        {"db 1Fh, 0FFh, 0ffh", "1F FF FF"},
        {"db %0101, 0101b, %11111111", "05 05 FF"},
        {"db 'A', 'z'", "41 7A"},
        {"db '\\'', '\\\\'", "27 5C"},
        {"db 0, 255, -128, -1", "00 FF 80 FF"},
        {"dw $FFFFFFFF & $FFFF", "FF FF"},
        {"dw 4294967295 >> 16", "FF FF"},
        {"org $8000\nnop\ndw $, $+1", "EA 01 80 02 80"},
    });
}

TEST(AssemblerBytes, Operators) {
    checkRows({
        {"db 2+3*4, (2+3)*4", "0E 14"},
        {"db 7/2, 7%3, -7/2", "03 01 FD"},
        {"db -2*3, - 1", "FA FF"},
        {"db 2*-3, 1- -1, 5--2", "FA 02 07"},  // a sign, not a nameless label, on the right
        {"db -+1, +-1, - -2", "FF FF 02"},
        {"db 2*<$1234, 1+>$1234, 3-~0", "68 13 04"},
        {"db 1+2*3-4, 1-2-3, 2*3+4*5", "03 FC 1A"},  // tighter operators first, then left to right
        {"dw 10-2*3+1, -(2)+-(-3)", "05 00 01 00"},
        {"db ~0 & $FF, ~$0F & $FF", "FF F0"},
        {"db !0, !5", "01 00"},
        {"db <$1234, >$1234", "34 12"},
        {"db <$1234+1", "35"},  // unary operators bind tightest
        {"db >($1234+$100)", "13"},
        {"db 1<<4, $80>>3, -16>>2 & $FF", "10 10 FC"},
        {"db 3<5, 5<3, 3<=3, 3>=4, 4>3, 4<=3", "01 00 01 00 01 00"},
        {"db 3=3, 3==3, 3!=3, 3<>4, 3<>3", "01 01 00 01 00"},
        {"db $F0 & $3C, $F0 ^ $3C, $F0 | $0F", "30 CC FF"},
        {"db 1 && 0, 1 || 0, 2 && 3, 0 || 0", "00 01 01 00"},
        {"db 1 | 2 ^ 3 & 4", "03"},
        {"db 1 + 2 << 1", "06"},
        {"db 1 << 2 < 5", "01"},
        {"db 2 < 3 = 1", "01"},
        {"db 1 = 1 & 0", "00"},
        {"db 1 || 0 && 0", "01"},
        {"db 1 ^ 1 | 1", "01"},
        {"dw $7FFFFFFF + 1 >> 16 & $FFFF", "00 80"},  // wraps at 32 bits
    });
}

TEST(AssemblerBytes, StringsAndData) {
    checkRows({
        {"db \"AB\", 0", "41 42 00"},
        {"db \"ABC\"+1", "42 43 44"},
        {"db \"ABC\"-1", "40 41 42"},
        {"db \"ABC\" + 2 - 1", "42 43 44"},
        {"db \"a\\\"b\"", "61 22 62"},
        {"db \"A\"*2", "82"},
        // A single character in either quotes is a value with the usual precedence.
        {"db 'A' + 1 & 3, \"A\" + 1 & 3", "02 02"},
        {"db 'A', \"A\", 'A'+1, \"A\"-1, '\\''+1", "41 41 42 40 28"},
        // A longer string takes only the + and - terms that follow, each one whole.
        {"db \"AB\"+1", "42 43"},
        {"db \"AB\"+1*2, \"AB\" - 4/2", "43 44 3F 40"},
        {"db \"AB\" + 3 - 1 * 2, 0", "42 43 00"},
        {"db \"AB\"-(1+1), \"AB\"+<$1201", "3F 40 42 43"},
        {"db \"AB\"+x, 'C'-1, \"D\"\nx = 1", "42 43 42 44"},
        {"db \"\", 1, \"\"+5", "01"},
        {"db \"semi;colon\" ; comment", "73 65 6D 69 3B 63 6F 6C 6F 6E"},
        {"db 'xy'", "78 79"},
        {"byte 1\ndcb 2\ndc.b 3\n.byte 4", "01 02 03 04"},
        {"dw 1, $1234\nword 2\ndcw 3\ndc.w 4", "01 00 34 12 02 00 03 00 04 00"},
        {"dw -1, 65535, -32768", "FF FF FF FF 00 80"},
        {"dl $1234, $5678\ndh $1234, $5678", "34 78 12 56"},
        {"hex 0A 0b1c\nhex FF", "0A 0B 1C FF"},
        {"dsb 3\ndsb 2, $EA\nds.b 1, 1", "00 00 00 EA EA 01"},
        {"dsw 2\ndsw 1, $1234\nds.w 1, -1", "00 00 00 00 34 12 FF FF"},
        {"dsb 0\ndb 9", "09"},
        {"fillvalue $FF\ndsb 2\nfillvalue $EA\ndsw 1", "FF FF EA EA"},
    });
}

// Lists whose items are read in runs ("$" and two hex digits, a number, a name, a plain
// string) mixed with items that need the whole expression, so that every way out of a run
// lands on the next item whole, whatever the blanks.
TEST(AssemblerBytes, ListsOfMixedItems) {
    checkRows({
        {"db $01, $02,  \"AB\"", "01 02 41 42"},
        {"db $01, $02,\t'C', $03", "01 02 43 03"},
        {"db $01,$02 , $03 ,$04", "01 02 03 04"},
        {"db $01, $02+1, $04", "01 03 04"},
        {"db $01, $0203 & $FF, $1, $ab", "01 03 01 AB"},
        {"db $01, $02 ; $03", "01 02"},
        {"db $01, \"B\\\"C\", $02", "01 42 22 43 02"},
        {"db $01, \"AB\"+1, \"CD\" ,$02", "01 42 43 43 44 02"},
        {"db $01, 12, x, x:, $05\nx = 7", "01 0C 07 07 05"},
        {"db $01, x*2, $03\nx = 2", "01 04 03"},
        {"dw x, $1234, x+1, y\nx = $100\ny:", "00 01 34 12 01 01 08 00"},
        {"dl x, $1234\ndh x, $1234\nx = $5678", "78 34 56 12"},
        {"hex 0102 03 ; 04\nhex\t0a0B", "01 02 03 0A 0B"},
        {"enum $10\ndb $01, $02, \"AB\"\ndw 1, 2\nx: ende\ndw x", "18 00"},
    });
}

TEST(AssemblerBytes, AddressDirectives) {
    checkRows({
        {"org $10\ndb 1\norg $14\ndb 2", "01 00 00 00 02"},
        {"org $10\ndb 1\norg $13, $FF\ndb 2", "01 FF FF 02"},
        {"org $10\ndb 1\norg $11\ndb 2", "01 02"},
        {"db 1\norg $8000\nl: db 2\ndw l", "01 02 00 80"},
        {"fillvalue $AA\norg 0\ndb 1\norg 3", "01 AA AA"},
        {"org $8000\nbase $C000\nl: dw l", "00 C0"},
        {"$ = $C000\nl: dw l, $", "00 C0 00 C0"},
        {"db 1\npad 3, $AA", "01 AA AA"},
        {"org $10\ndb 1\npad $13\ndb 2", "01 00 00 02"},
        {"db 1\npad 1\ndb 2", "01 02"},
        {"db 1\nalign 4\ndb 2", "01 00 00 00 02"},
        {"align 4\ndb 7", "07"},
        {"db 1\nalign 2, $FF\ndb 2", "01 FF 02"},
        {"enum $200\nfoo: dsb 2\nbar: dsb 1\nende\ndw foo, bar", "00 02 02 02"},
        {"org $8000\nenum $10\nv: .dsb 1\nw: .dw 0\nende\nl: dw l, v, w", "00 80 10 00 11 00"},
    });
}

TEST(AssemblerBytes, SymbolsAndLabels) {
    checkRows({
        {"x = 5\ndb x\nx = x + 1\ndb x", "05 06"},
        {"db fwd\nfwd = 3", "03"},
        {"dw later\nlater:", "02 00"},
        {"start: nop\n jmp start", "EA 4C 00 00"},
        {"start nop\n jmp start", "EA 4C 00 00"},
        {"   start nop\n jmp start", "EA 4C 00 00"},
        {"Foo = 1\nfoo = 2\ndb Foo, foo", "01 02"},
        {"LDA #1\nlda #1\nLdA #1", "A9 01 A9 01 A9 01"},
        {".db 1\nDB 2\n.DB 3\n.Db 4", "01 02 03 04"},
        {"val equ 5+1\ndb val*2", "07"},  // EQU is textual
        {"reg EQU $2000\nsta reg", "8D 00 20"},
        {"idx equ ,x\nlda $10 idx", "B5 10"},
        {"a:\n@l: nop\n jmp @l\nb:\n@l: nop\n jmp @l", "EA 4C 00 00 EA 4C 04 00"},
        {"a:\n jmp @x\n@x: nop\nb:\n@x: rts", "4C 03 00 EA 60"},
        {"a:\n@x: nop\n- nop\n+ jmp @x", "EA EA 4C 00 00"},  // nameless labels keep the scope
        {"@top: nop\nfirst:\n jmp @top\n@top: rts", "EA 4C 04 00 60"},
    });
}

TEST(AssemblerBytes, NamelessLabels) {
    checkRows({
        {"- nop\n bne -", "EA D0 FD"},
        {"- bne -", "D0 FE"},
        {"bne +\n nop\n+ rts", "D0 01 EA 60"},
        {"-- nop\n- nop\n bne --", "EA EA D0 FC"},
        {"bne ++\n+ nop\n++ rts", "D0 01 EA 60"},
        {"-- nop\n- nop\n bne -\n bne --", "EA EA D0 FD D0 FA"},
        {"jmp +loop\n+loop nop", "4C 03 00 EA"},
        {"-loop: nop\n jmp -loop", "EA 4C 00 00"},
        {"+ nop\n bne +\n+ rts", "EA D0 00 60"},
        {"- \ndw +, -\n+", "04 00 00 00"},
        // The run of signs alone, then blanks or a comment; a sign before a value is none.
        {"- nop\n bne - ; back", "EA D0 FD"},
        {"- nop\n bne -\t", "EA D0 FD"},
        {"bne + \n+ rts", "D0 00 60"},
        {"jmp +2", "4C 02 00"},
        {"jmp - 2 + 4", "4C 02 00"},
    });
}

TEST(AssemblerBytes, ManyNamelessSpellings) {
    // More spellings than the first room of their index: each keeps its own labels.
    std::string source;
    std::string expected;
    constexpr int SPELLINGS = 40;
    for (int i = 0; i < SPELLINGS; ++i) {
        source += "-n" + std::to_string(i) + " db " + std::to_string(i) + "\n";
        expected += toHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)}) + " ";
    }
    for (int i = 0; i < SPELLINGS; ++i) {
        source += " dw -n" + std::to_string(i) + ", +n" + std::to_string(i) + "\n";
        const int after = SPELLINGS + 4 * SPELLINGS + i;  // where +n<i> comes
        expected += toHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(i), 0,
                                                    static_cast<std::uint8_t>(after), 0}) +
                    " ";
    }
    for (int i = 0; i < SPELLINGS; ++i) {
        source += "+n" + std::to_string(i) + " db " + std::to_string(i) + "\n";
        expected += toHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)}) + " ";
    }
    asm6::AssemblyResult r = assembleSource(source);
    ASSERT_TRUE(r.ok) << errorText(r);
    EXPECT_EQ(toHex(r.output), toHex(hexBytes(expected)));
}

TEST(AssemblerBytes, MacrosAndRepeats) {
    checkRows({
        {"macro store v, addr\n lda #v\n sta addr\nendm\n store 1, $10\n store 2, $2000",
         "A9 01 85 10 A9 02 8D 00 20"},
        {"macro wait\n@l: dex\n bne @l\nendm\n wait\n wait", "CA D0 FD CA D0 FD"},
        {"macro w\nloop: dex\n bne loop\nendm\n w\n w", "CA D0 FD CA D0 FD"},
        {"macro j\n jmp target\nendm\ntarget: j", "4C 00 00"},
        {"macro pair a, b\n db a, b\nendm\n pair (1+2), \"x,y\"", "03 78 2C 79"},
        {".macro twice v\n.db v, v\n.endm\ntwice 7", "07 07"},
        {"macro outer\n inner\n inner\nendm\nmacro inner\n nop\nendm\n outer", "EA EA"},
        {"rept 3\n nop\nendr", "EA EA EA"},
        {"i = 0\nrept 4\n db i\ni = i + 1\nendr", "00 01 02 03"},
        {"rept 2\nl: nop\n jmp l\nendr", "EA 4C 00 00 EA 4C 04 00"},
        {"rept 0\n nop\nendr\ndb 1", "01"},
        {"rept 2\nrept 2\ndb 1\nendr\ndb 2\nendr", "01 01 02 01 01 02"},
        {"macro m n\n rept n\n db n\n endr\nendm\n m 2\n m 1", "02 02 01"},
        // A name means the label of the innermost expansion that has it, else the global one;
        // in a later pass an expansion's labels are there from its first line.
        {"macro inner\n db l\nendm\nmacro outer\nl: inner\nendm\nl = 9\n outer", "00"},
        {"macro inner\nx: nop\nendm\nmacro outer\n inner\n db x\nendm\nx = 3\n outer", "EA 03"},
        {"dsb fwd\nl = 7\nmacro m\n db l\nl: db 2\n db l\nendm\n m\nfwd = 1", "00 02 02 02"},
        {"dsb fwd\nmacro m\n rept 1\n db l\n endr\nl: db 4\nendm\nl = 9\n m\n m\nfwd = 1",
         "00 02 04 04 04"},
        {"dsb fwd\nl = 9\nrept 2\n db l\nl: db 5\nendr\nfwd = 1", "00 02 05 04 05"},
        // Parameters are whole names outside quotes and numbers; a missing argument is empty.
        {"macro m v\n db 'v', v, \"v\", v+v\nendm\n m 5", "76 05 76 0A"},
        {"macro m v\nvv = 1\n db vv, v\nendm\n m 2", "01 02"},
        {"macro m f\n db $f, 0fh, f\nendm\n m 1", "0F 0F 01"},
        {"macro m a, b\n db a b\nendm\n m 1", "01"},
        {"macro m a, a\n db a\nendm\n m 1, 2", "01"},
        {"macro m a\n db a ; a\nendm\n m 3\n m 4", "03 04"},
        // Arguments and body lines of every length: a piece or an argument past 16 bytes, a
        // line with several uses beside one with one, arguments past 64 bytes, every blank
        // around them, empty ones.
        {"macro m a, b\n db b\n db a, b, a\nendm\n m 1+1+1+1+1+1+1+1+1, 2", "02 09 02 09"},
        {"macro m a, b\n db b\n db a, b, a\nendm\n m 3, 1+1+1+1+1+1+1+1+1", "09 03 09 03"},
        {"macro m a\n db 1, 1, 1, 1, 1, 1, 1, a, 1, 1, 1, 1, 1, 1, 1, 1\nendm\n m 2",
         "01 01 01 01 01 01 01 02 01 01 01 01 01 01 01 01"},
        {"macro m a, b\n db a, b\nendm\n m 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+"
         "1+1+1+1+1+1, 2",
         "21 02"},
        {"macro m a, b\n db a, b\nendm\n m\t3 \t\v,\f\r4\t ", "03 04"},
        {"macro m a, b, c\n db 1 a, 2 b, 3 c\nendm\n m ,+1,", "01 03 03"},
        {"macro m a, b\n db 1 a, 2 b\nendm\n m  ,  ", "01 02"},
        // The statement of a body line is the same in every expansion while the bytes before
        // its first parameter tell it, but not where the argument makes the mnemonic a name
        // ('=', ':', EQU) or, empty, leaves the line to what follows it.
        {"macro m z, a\n lda a\n db lda\nendm\n m 0, =5", "05"},
        {"macro m z, a\n lda a\n db lda\nendm\n m 0, :", "00"},
        {"macro m z, a\n lda a\nendm\n m 0, equ 3\n db lda", "03"},
        {"macro m z, a\n lda a\nendm\n m 0,.equ 4\n db lda", "04"},
        {"macro m a, b\n lda a b\nendm\n m , #1", "A9 01"},
        {"macro m a\n\tlda\ta\nendm\n m #2\n m $10", "A9 02 A5 10"},
        {"macro m a\n clc\n a\n inx ; a\n\n ; a\nendm\n m nop\n m inx", "18 EA E8 18 E8 E8"},
        // Labels alone in a body, one of each expansion, named like a mnemonic or a directive.
        {"macro w\nloop :\n dex\n bne loop\n@l: ; c\n bne @l\nendm\n w\n w",
         "CA D0 FD D0 FE CA D0 FD D0 FE"},
        {"macro m\nlda:\n db lda\nif:\n db if\nendm\n db 0\n m", "00 01 02"},
    });
}

// An expansion of more than 256 KiB is made a line at a time as it is read, where a smaller one
// is made at the call: the same bytes either way.
TEST(AssemblerBytes, MacroExpansionOfAnySize) {
    for (int terms : {10, 2000}) {
        std::string argument;
        for (int i = 0; i < terms; ++i) argument += "0+";
        std::string source = "macro m a, b\n";
        for (int i = 0; i < 150; ++i) source += " db a b\n";
        source += "endm\n m " + argument + ", 1\n m " + argument + ", 2\n";
        asm6::AssemblyResult r = assembleSource(source);
        ASSERT_TRUE(r.ok) << errorText(r);
        std::vector<std::uint8_t> expected(150, 1);
        expected.resize(300, 2);
        EXPECT_EQ(toHex(r.output), toHex(expected)) << "terms: " << terms;
    }
}

TEST(AssemblerBytes, Conditionals) {
    checkRows({
        {"if 1\ndb 1\nelse\ndb 2\nendif", "01"},
        {"if 0\ndb 1\nelse\ndb 2\nendif", "02"},
        {"if 0\ndb 1\nelseif 1\ndb 2\nelse\ndb 3\nendif", "02"},
        {"if 0\ndb 1\nelseif 0\ndb 2\nelse\ndb 3\nendif", "03"},
        {"if 1\ndb 1\nelseif 1\ndb 2\nendif", "01"},
        {"if 0\nif 1\ndb 1\nelse\ndb 2\nendif\nelse\ndb 3\nendif", "03"},
        {"ifdef FOO\ndb 1\nendif\nFOO = 1\nifdef FOO\ndb 2\nendif\nifndef BAR\ndb 3\nendif",
         "02 03"},
        {".if 1\n.db 1\n.endif", "01"},
        {"if 0\n this is junk %%%\n macro\nendif\ndb 1", "01"},
        {"x = 3\nif x > 2 && x < 5\ndb x\nendif", "03"},
        {"FOO = 1\nif 0\ndb 1\nelseif FOO\ndb 2\nendif", "02"},
        {"if 0\nlabel: if 1\ndb 1\nendif\nelse\ndb 2\nendif", "02"},
        {"if 0\nlabel if 1\ndb 1\nendif\nelse\ndb 2\nendif", "02"},
        {"if 0\n. if 1\ndb 1\n. endif\nelse\ndb 2\nendif", "02"},
        {"if 0\n\tIfDef\ndb 1\nEndIf\nelse\ndb 2\nendif", "02"},  // skipped: no name needed
        {"if 1 ; c\ndb 1\nendif", "01"},
        {"if\t0\t\ndb 1\nelse\ndb 2\nendif", "02"},
        {"if 2\ndb 1\nendif", "01"},
        {"if 0+1\ndb 1\nendif", "01"},
        // The words of IF and its kin are names when a colon, '=' or EQU follows them.
        {"endif = 5\ndb endif", "05"},
        {"if = 3\ndb if", "03"},
        {"if: db 1", "01"},
        {"else: db 2", "02"},
        {"ifdef equ 7\ndb 1", "01"},
        // IF and ENDIF in any case, and words that only start like them: names, in assembled
        // lines and in skipped ones alike.
        {"IF 1\ndb 1\nEnDiF\niF 0\ndb 2\nENDIF", "01"},
        {"if1 = 4\nendif2 = 5\ndb if1, endif2", "04 05"},
        {"org 5\nifx\nendifx nop\nif.x = 6\ndb ifx, endifx, if.x", "EA 05 05 06"},
        {"if 0\nifx\nendifx\nif1 = 2\nif_ 1\nendif@ 1\nendif\ndb 1", "01"},
        // A skipped IF or ENDIF with a colon after it is a label, whatever follows; after a label
        // it is the directive.
        {"if 0\nif: nop\nendif: nop\nendif\ndb 1", "01"},
        {"if 0\nif : nop\nendif\t: if 1\nendif\nendif\ndb 1", "01"},
        {"if 0\ndb 9\n lab: endif\ndb 1", "01"},
        {"if 0\ndb 9\n lab endif\ndb 1", "01"},
        // A skipped ENDIF reads nothing after it; an assembled one allows a comment.
        {"if 0\nif 0\nendif junk\nendif\ndb 1", "01"},
        {"if 1\nendif ; comment\ndb 1", "01"},
        {"if 1\nendif\t\ndb 1", "01"},
        {"lab: if 1\ndb lab + 1\nendif", "01"},
        {"lab if 0\ndb 1\nendif\ndb 2", "02"},
        {"if 10\ndb 1\nendif", "01"},
        {"if 0 ; no\ndb 1\nelse\ndb 2\nendif", "02"},
        {"if 1;\ndb 1\nendif", "01"},
        {"if 0\nif 1\nif 0\ndb 1\nendif\ndb 2\nendif\nelse\ndb 3\nendif", "03"},
        // ELSEIF after a taken branch, with a block nested in the branch it passes over.
        {"if 1\ndb 1\nelseif 0\nif 1\ndb 2\nendif\nelseif 1\ndb 3\nelse\ndb 4\nendif", "01"},
        // IFDEF and IFNDEF in skipped code open a block whatever they test.
        {"FOO = 1\nif 0\nifdef FOO\ndb 1\nendif\nendif\ndb 2", "02"},
        {"if 0\nifndef BAR\ndb 1\nelse\ndb 2\nendif\nendif\ndb 3", "03"},
    });
}

// Lines of conditional code in their commonest spelling (indented four spaces) are told from
// their bytes, several at once, when enough of the source follows them: a comment line after
// each source gives every line that room.
TEST(AssemblerBytes, IndentedConditionals) {
    const std::vector<BytesRow> rows = {
        {"    if 0\n    if 1\n    db 1\n    endif\n    else\n    db 2\n    endif\n    db 3",
         "02 03"},
        {"    IF 1\n    db 1\n    EndIf\n    iF 0\n    db 2\n    ENDIF\n    db 3", "01 03"},
        {"    if 0\r\n    if 1\r\n    db 1\r\n    endif\r\n    endif\r\n    db 2\r", "02"},
        {"    if 1\r\n    db 1\r\n    endif\r\n    if 0\r\n    db 2\r\n    endif\r\n    db 3\r",
         "01 03"},
        {"    if 0\n    endif: db 1\n    endif\n    db 2", "02"},  // a label in a skipped line
        {"    if 0\n    if 0 ; a comment long enough\n    endif ; c\n    endif\n    db 2", "02"},
        {"    if 1\n    if 2\n    db 1\n    endif ; c\n    endif\n    db 2", "01 02"},
        {"    if 1\n    if 0\n    db 1\n    endif\n    db 2\n    endif", "02"},
        {"    if 0\n    db 1\n    endif\n    if 1\n    if 1\n    db 2\n    endif\n    endif", "02"},
        {"    if 0\n    if1 = 1\n    endif1\n    db 1\n    endif\n    db 2", "02"},
        {"    if 1\n    if 9\n    if 0\n    nop\n    endif\n    endif\n    endif\n    db 4", "04"},
        {"    ifx = 5\n    if 1\n    db ifx\n    endif", "05"},
        {"    if 0\n    lda $1000\n    sta $2000\n    endif\n    db 7", "07"},
    };
    for (const BytesRow& row : rows) {
        const std::string source =
            std::string(row.source) + "\n; the lines above are read sixteen bytes at a time\n";
        asm6::AssemblyResult r = assembleSource(source);
        EXPECT_TRUE(r.ok) << "source:\n" << source << "\nerrors:\n" << errorText(r);
        EXPECT_EQ(toHex(r.output), toHex(hexBytes(row.expected))) << "source:\n" << source;
    }
}

TEST(AssemblerBytes, ZeroPageOrAbsolute) {
    checkRows({
        {"lda 255", "A5 FF"},
        {"lda 256", "AD 00 01"},
        {"lda 0", "A5 00"},
        {"lda $FF,x", "B5 FF"},
        {"lda $100,x", "BD 00 01"},
        {"ldx $FF,y", "B6 FF"},
        {"ldx $100,y", "BE 00 01"},
        {"lda $10,y", "B9 10 00"},  // LDA has no zero page,Y
        {"stx $10,y", "96 10"},
        {"lda zp\nzp = $10", "AD 10 00"},  // unknown at first: absolute for good
        {"zp = $10\nlda zp", "A5 10"},
        {"enum $00\nv: dsb 1\nende\nlda v", "A5 00"},
        {"jmp $10", "4C 10 00"},
        {"lda ($10)+1", "A5 11"},
        {"lda (1+2)*3", "A5 09"},
        {"ldx ($10),y", "B6 10"},  // LDX has no (indirect),Y: the parentheses only group
        {"lda ( $10 ) , y", "B1 10"},
    });
}

TEST(AssemblerBytes, ImmediateBoundaries) {
    checkRows({
        {"lda #-128", "A9 80"},
        {"lda #255", "A9 FF"},
        {"lda #-1", "A9 FF"},
        {"lda #0", "A9 00"},
        {"lda #<$1234\nlda #>$1234", "A9 34 A9 12"},
    });
}

TEST(AssemblerBytes, BranchBoundaries) {
    checkRows({
        {"-\n dsb 126\n bne -", "00*126 D0 80"},
        {"bne +\n dsb 127\n+ nop", "D0 7F 00*127 EA"},
        {"bne +\n+", "D0 00"},
    });
}

TEST(AssemblerBytes, LineForms) {
    checkRows({
        {"nop ; comment\n; full line\n\n   \nnop", "EA EA"},
        {"nop\r\nnop\r\n", "EA EA"},
        {"\tlda\t#1", "A9 01"},
        {"asl\nasl a\nASL A\nlsr\nrol a\nror", "0A 0A 0A 4A 2A 6A"},
        {"jmp ($FFFC)\njmp ($10)", "6C FC FF 6C 10 00"},
        {"lda ($10),y\nlda ($10,x)\nsta ($FF),Y", "B1 10 A1 10 91 FF"},
        {"", ""},
    });
}

// A directive written with its dot: alone, after "label:" (with or without a blank), after a
// label without a colon, in any case; a lone dot with blanks (". db"); EQU after a name. Every
// line ends in '\n', as the lines of the loop that reads most of a file do.
TEST(AssemblerBytes, DirectiveLineForms) {
    checkRows({
        {"org $8000\n    .db 1\n    .DB 2\n    .Dw $0403\n", "01 02 03 04"},
        {"org $8000\nl: .db 1\nm:.db 2\nn:\t.dw n\n", "01 02 02 80"},
        {"enum $10\nzp1 .dsb 2\nzp2 .dsb 1\nende\ndb zp1, zp2\n", "10 12"},
        {"org $8000\ndb1 .db 3\n dw db1\n", "03 00 80"},
        {"x: .if 1\n db 1\n .endif\ny: .if 0\n db 2\n .endif\n", "01"},
        {"v .equ 7\n db v\n", "07"},
        {"    . db 1\nl: . db 2\n", "01 02"},
        {"    .db 1 ; note\nl: .db 2 ;c\nm .db 3;c\n", "01 02 03"},
    });
}

}  // namespace
