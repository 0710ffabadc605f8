// What sources written for asm6 itself rely on, and sizes and EQU names that must come out the
// same in every pass: the smallest source of each, its bytes and its warnings.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace {

using asm6_test::assembleSource;
using asm6_test::errorText;
using asm6_test::hexBytes;
using asm6_test::toHex;

struct Row {
    const char* source;
    const char* expected;
    // A row that leaves this out demands that the source gives no warnings at all.
    const char* warnings = "";  // "LINE: MESSAGE\n" per warning
};

// Joins the warnings in the order the assembler reports them. No warnings give an empty string,
// which is what the default of Row::warnings matches.
std::string warningText(const asm6::AssemblyResult& r) {
    std::string out;
    for (const asm6::Diagnostic& d : r.warnings) {
        out += std::to_string(d.line) + ": " + d.message + "\n";
    }
    return out;
}

// Compares success, bytes and warnings separately, so one failing row shows every difference and
// the later rows still run.
void checkRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_TRUE(r.ok) << "source:\n" << row.source << "\nerrors:\n" << errorText(r);
        EXPECT_EQ(toHex(r.output), toHex(hexBytes(row.expected))) << "source:\n" << row.source;
        EXPECT_EQ(warningText(r), row.warnings) << "source:\n" << row.source;
    }
}

// A data list sized short in the first pass moved the labels after it in that pass, and with
// them every choice made then (zero page, ORG padding).
TEST(AssemblerCompatibility, DataListsHaveTheirSizeInEveryPass) {
    // In the first row the list takes $8000..$8003, so "here" is $8004 and the operand is 0, which
    // fits zero page (A5 00). Counting the list short in the first pass would make the operand
    // negative and lose that choice. In the second row ORG names exactly the address reached, so a
    // single byte of padding would show a wrong size. The last row's lists take 4 + 5 bytes, hence
    // $8009.
    checkRows({
        {" org $8000\n db fwd, \"AB\", 0\nhere: lda here-$8004\nfwd = 1", "01 41 42 00 A5 00"},
        {" org $8000\n db fwd, \"AB\", 0\n org $8004\nfwd = 1", "01 41 42 00"},
        {" org $8000\n db \"AB\"+fwd, 7\nhere: lda here-$8003\nfwd = 1", "42 43 07 A5 00"},
        {" org $8000\n dw fwd, fwd\n db \"AB\", \"CD\", fwd\nhere: lda here-$8009\nfwd = 1",
         "01 00 01 00 41 42 43 44 01 A5 00"},
    });
}

// The text of an EQU name must be put in on IF and ELSEIF lines too: with n as 2, "elseif n = 2"
// is read as "2 = 2". An ELSEIF after a taken branch is not evaluated, so its undefined symbol
// gives no error.
TEST(AssemblerCompatibility, EquEverywhere) {
    checkRows({
        {"PPUCTRL .equ $2000\n sta PPUCTRL", "8D 00 20"},
        {"PPUCTRL .EQU $2000\n sta PPUCTRL", "8D 00 20"},
        {"PPUCTRL . equ $2000\n sta PPUCTRL", "8D 00 20"},
        {"n equ 2\nif n = 1\n db 1\nelseif n = 2\n db 2\nelse\n db 3\nendif", "02"},
        {"n .equ 3\n.if n = 1\n db 1\n.elseif n = 2\n db 2\n.elseif n = 3\n db 3\n.endif", "03"},
        {"n equ 1\nif n = 1\n db 1\nelseif undefined_here\n db 2\nendif", "01"},
        // IFDEF tests the EQU name itself, not its text.
        {"n equ 5\nifdef n\n db 1\nendif\nifndef n\n db 2\nendif", "01"},
        {"n equ 5\nlab: ifdef n\n db 1\nendif", "01"},
    });
}

// A '#' in front of a value changes nothing in an expression, even after a unary operator. The
// macro row needs this: its argument brings a second '#', making the line "lda #<#$00".
TEST(AssemblerCompatibility, HashInsideExpressionsAndData) {
    checkRows({
        {".db #%00010000", "10"},
        {"X = #$80\n db X", "80"},
        {".db #<(#$1234), #>#$1234", "34 12"},
        {"macro ld v\n lda #<v\nendm\n ld #$00", "A9 00"},
        {" lda # $05", "A9 05"},
    });
}

// The fallback picks the address size as for any memory operand: $542 gives absolute 8D 42 05,
// while $00 gives zero page 86 00. Values from -128 to 255 stay immediate where the instruction
// has that mode, and then no warning is due.
TEST(AssemblerCompatibility, HashOperandThatCannotBeImmediate) {
    checkRows({
        {" sta #$542", "8D 42 05",
         "1: STA has no immediate mode; assembled without '#' as a memory operand\n"},
        {" lda #$500", "AD 00 05",
         "1: immediate value $500 does not fit a byte; assembled without '#' as a memory "
         "operand\n"},
        {" stx #$00", "86 00",
         "1: STX has no immediate mode; assembled without '#' as a memory operand\n"},
        {"name = $1234\n lda #name,X", "BD 34 12",
         "2: '#' before an indexed operand; assembled without it\n"},
        {" lda #$FF", "A9 FF"},
        {" lda #-128", "A9 80"},
        // Once a memory operand, always: the passes settle.
        {" lda #fwd\nfwd = $300", "AD 00 03",
         "1: immediate value $300 does not fit a byte; assembled without '#' as a memory "
         "operand\n"},
    });
}

// A colon is also accepted after a label where it is used as an operand. "tab" is $13 but still
// takes the absolute form, because it is unknown when LDA is first read. An '@' past the first
// character is an ordinary part of the name, and a lone dot with a blank still introduces a
// directive.
TEST(AssemblerCompatibility, LabelColonsAndNames) {
    checkRows({
        {"loop :\n jmp loop", "4C 00 00"},
        {"done :rts", "60"},
        {" org $10\n jmp skip:\nskip: rts", "4C 13 00 60"},
        {" org $10\n lda tab:,x\ntab: rts", "BD 13 00 60"},
        {"next@input = 5\n db next@input", "05"},
        {"main:\n@loop: nop\n bne @loop\nsub@x = 1\n db sub@x", "EA D0 FD 01"},
        {". dsb 1\n . db 2\nlab: . dw lab", "00 02 02 00"},
        {". org $10\n. if 1\n. db 1\n. else\n. db 2\n. endif", "01"},
        {". macro m\n . db 7\n. endm\n m", "07"},
        {". rept 2\n . db 7\n. endr", "07 07"},
    });
}

// The warning stands at the line of the call, not of the macro, and its count is worded in the
// singular for exactly one parameter.
TEST(AssemblerCompatibility, ExtraMacroArgumentsAreIgnored) {
    checkRows({
        {"macro m a\n db a\nendm\n m 1,2", "01",
         "4: macro 'm' takes 1 parameter, not 2; the extra arguments are ignored\n"},
        {"macro m\n db 9\nendm\n m 1", "09",
         "4: macro 'm' takes 0 parameters, not 1; the extra arguments are ignored\n"},
    });
}

// The glued word is a label and gives no bytes itself, so only the NOP after "sta$10" is
// assembled. A blank or a colon after the mnemonic settles the meaning, and those rows expect no
// warning.
TEST(AssemblerCompatibility, MnemonicGluedToItsOperandIsALabel) {
    checkRows({
        {"lda#0\n db 1", "01",
         "1: 'lda#0' looks like an instruction but is taken as a label (a blank after 'lda' "
         "makes it one)\n"},
        {" org $20\nsta$10 nop", "EA",
         "2: 'sta$10' looks like an instruction but is taken as a label (a blank after 'sta' "
         "makes it one)\n"},
        {"lda #0", "A9 00"},
        {"lda:\n jmp lda", "4C 00 00"},
    });
}

}  // namespace
