// Erroneous sources and the errors they must give: the line at fault and the whole message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "asm_test_support.h"
#include "assembly_limits.h"

namespace {

using asm6_test::assembleSource;
using asm6_test::errorText;

struct ErrorRow {
    const char* source;
    const char* expected;  // "LINE: MESSAGE\n" per error, in order
};

void checkRows(const std::vector<ErrorRow>& rows) {
    for (const ErrorRow& row : rows) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_FALSE(r.ok) << "source:\n" << row.source;
        EXPECT_TRUE(r.output.empty()) << "source:\n" << row.source;
        EXPECT_EQ(errorText(r), row.expected) << "source:\n" << row.source;
        for (const asm6::Diagnostic& d : r.errors) EXPECT_EQ(d.file, "test.asm") << row.source;
    }
}

TEST(AssemblerErrors, ValueRanges) {
    checkRows({
        // A '#' value that does not fit a byte is a memory operand, checked as an address.
        {"lda #-129", "1: address -129 out of range 0..$FFFF\n"},
        {"lda $10000", "1: address $10000 out of range 0..$FFFF\n"},
        {"jmp -1", "1: address -1 out of range 0..$FFFF\n"},
        {"stx $100,y", "1: address $100 does not fit zero page,Y (STX has no absolute,Y mode)\n"},
        {"lda ($100),y", "1: zero page address $100 out of range 0..$FF\n"},
        {"lda (-1,x)", "1: zero page address -1 out of range 0..$FF\n"},
        {"jmp ($10000)", "1: address $10000 out of range 0..$FFFF\n"},
        {"db 256", "1: value 256 does not fit a byte\n"},
        {"db -129", "1: value -129 does not fit a byte\n"},
        {"db \"A\"+200", "1: value 265 does not fit a byte\n"},
        {"db \"AB\"+190", "1: value 256 does not fit a byte\n"},
        {"db \"AB\"-194", "1: value -129 does not fit a byte\n"},
        {"dw 65536", "1: value 65536 does not fit a word\n"},
        {"dw -32769", "1: value -32769 does not fit a word\n"},
        {"fillvalue 256", "1: fill value 256 does not fit a byte\n"},
        {"dsb 2, -129", "1: fill value -129 does not fit a byte\n"},
        {"db $01, $1FF, $02", "1: value 511 does not fit a byte\n"},
        {"db $01, x, $02\nx = 256", "1: value 256 does not fit a byte\n"},
        {"dw $01, x\nx = 65536", "1: value 65536 does not fit a word\n"},
        {"db 1/0", "1: division by zero\n"},
        {"db 1%0", "1: modulo by zero\n"},
        {"x = 5 / (2 - 2)", "1: division by zero\n"},
    });
}

TEST(AssemblerErrors, BranchRange) {
    checkRows({
        {"bne +\n dsb 128\n+ nop",
         "1: branch target $82 out of range: offset 128 (must be -128..127)\n"},
        {"-\n dsb 127\n bne -",
         "3: branch target $0 out of range: offset -129 (must be -128..127)\n"},
    });
}

TEST(AssemblerErrors, InstructionForms) {
    checkRows({
        {"inx #1", "1: INX takes no operand\n"},
        {"jmp", "1: JMP needs an operand\n"},
        {"nop 5", "1: NOP takes no operand\n"},
        {"ldx ($10,x)", "1: LDX has no (indirect,X) mode\n"},
        {"sty $1234,y", "1: STY has no absolute,Y mode\n"},
        {"lda $10,z", "1: expected X or Y after ','\n"},
        {"lda ($10,y)", "1: expected (address,X)\n"},
        {"lda #(1", "1: missing ')'\n"},
        {"lda", "1: LDA needs an operand\n"},
        {"lda #1 2", "1: unexpected '2' after the operand\n"},
        {"nop\nfoo bar", "2: unknown instruction or directive 'bar'\n"},
        {".foo", "1: unknown directive '.foo'\n"},
        {"\x01\x02", "1: unexpected '\\x01\\x02' at the start of the line\n"},
        {"123", "1: unexpected '123' at the start of the line\n"},
        {"lbl: 5", "1: expected an instruction or directive, found '5'\n"},
    });
}

TEST(AssemblerErrors, Expressions) {
    checkRows({
        {"db 99999999999", "1: number does not fit 32 bits: '99999999999'\n"},
        {"db 12a", "1: malformed number '12a'\n"},
        {"db %102", "1: malformed number '%102'\n"},
        {"db \"abc", "1: missing closing quote\n"},
        {"lda #''", "1: empty character constant\n"},
        {"dw \"ab\"", "1: a string of several characters is no value\n"},
        {"db \"AB\"+1&3", "1: unexpected '&3' after a string\n"},
        {"db \"AB\" * 2", "1: unexpected '*' after a string\n"},
        {"db \"AB\"+", "1: missing value\n"},
        {"db \"AB\"+1/0", "1: division by zero\n"},
        {"db \"AB\"+undefined_sym", "1: undefined symbol 'undefined_sym'\n"},
        {"db 1 +", "1: missing value\n"},
        {"db (1 ]", "1: missing ')'\n"},
        {"db #", "1: missing value\n"},
        {"hex 0A1", "1: HEX digits must come in pairs\n"},
        {"hex 0G", "1: HEX expects hex digits, found 'G'\n"},
        {"hex", "1: HEX needs hex digits\n"},
        {"db", "1: missing value\n"},
        // The same errors after items read in a run.
        {"db $01, $02,", "1: missing value\n"},
        {"db $01, $02 $03", "1: unexpected '$03' after the operand\n"},
        {"db $01, $02, \"AB\" x", "1: unexpected 'x' after a string\n"},
        {"db $01, $2G", "1: malformed number '$2G'\n"},
        {"db $01, undefined_sym, $02", "1: undefined symbol 'undefined_sym'\n"},
        {"hex 0102 3", "1: HEX digits must come in pairs\n"},
        {"hex 0102 0x", "1: HEX expects hex digits, found 'x'\n"},
    });
}

TEST(AssemblerErrors, Symbols) {
    checkRows({
        {"lda undefined_sym", "1: undefined symbol 'undefined_sym'\n"},
        {"nop\n\nlda #missing + 1", "3: undefined symbol 'missing'\n"},
        {"l: nop\nl: nop", "2: 'l' is already defined at test.asm:1\n"},
        {"x = 1\nx: nop", "2: 'x' is already defined at test.asm:1\n"},
        {"l: nop\nl = 2", "2: 'l' is already defined at test.asm:1 as a label\n"},
        // Names that fit the head of an entry and ones that do not, global and local.
        {"eight_ch: nop\neight_ch: nop", "2: 'eight_ch' is already defined at test.asm:1\n"},
        {"nine_char: nop\nnine_char: nop", "2: 'nine_char' is already defined at test.asm:1\n"},
        {"a:\n@loop: nop\n@loop: nop", "3: '@loop' is already defined at test.asm:2\n"},
        {"a:\n@a_long_loop: nop\n@a_long_loop: nop",
         "3: '@a_long_loop' is already defined at test.asm:2\n"},
        {"x equ 1\nx equ 2", "2: 'x' is already defined with EQU\n"},
        {"x: equ 2", "1: EQU needs the name right before it: name EQU text\n"},
        {"x = 1\nx equ 2", "2: 'x' is already defined\n"},
        {"a equ b\nb equ a\ndb a",
         "3: EQU replacement does not end (does an EQU refer to itself?)\n"},
        {"bne -", "1: no nameless label '-' before this line\n"},
        // A '-' defined only after the line is no target for it, whether or not the program
        // has other nameless uses to fill in at the end of the first pass.
        {"bne -\n nop\n-\n rts", "1: no nameless label '-' before this line\n"},
        {"bne -\n-\n bne -", "1: no nameless label '-' before this line\n"},
        {"jmp --\n--\n nop", "1: no nameless label '--' before this line\n"},
        {"dw -loop\n-loop: rts", "1: no nameless label '-loop' before this line\n"},
        {"beq +\n bne -\n+\n-", "2: no nameless label '-' before this line\n"},
        {"bne +", "1: no nameless label '+' after this line\n"},
        {"a:\n@x: nop\nb:\n jmp @x", "4: undefined symbol '@x'\n"},
        {"macro m\nin: nop\nendm\n m\n jmp in", "5: undefined symbol 'in'\n"},
    });
}

TEST(AssemblerErrors, Blocks) {
    checkRows({
        {"if 1\nnop", "1: IF without ENDIF\n"},
        {"nop\nmacro m\nnop", "2: MACRO without ENDM\n"},
        {"rept 2\nnop", "1: REPT without ENDR\n"},
        {"enum 0\nv: dsb 1", "1: ENUM without ENDE\n"},
        {"endif", "1: ENDIF without IF\n"},
        {"else", "1: ELSE without IF\n"},
        {"elseif 1", "1: ELSEIF without IF\n"},
        {"if 1\nelse\nelse\nendif", "3: ELSE after ELSE\n"},
        {"if 1\nelse\nelseif 1\nendif", "3: ELSEIF after ELSE\n"},
        {"endm", "1: ENDM without MACRO\n"},
        {"endr", "1: ENDR without REPT\n"},
        {"ende", "1: ENDE without ENUM\n"},
        {"enum 0\nenum 1\nende\nende",
         "2: ENUM inside ENUM (ENDE missing?)\n4: ENDE without ENUM\n"},
        {"macro m\nendm\nmacro m\nendm", "3: macro 'm' is already defined at test.asm:1\n"},
        {"macro lda\nendm", "1: 'lda' is an instruction or directive, not a macro name\n"},
        {"macro m a\n db a\nendm\n m \"open", "2: missing closing quote\n"},
        {"macro m\n if 1\nendm\n m", "2: IF without ENDIF\n"},
        {"if 1 2\nendif", "1: unexpected '2' after the operand\n"},
        // In a skipped block an IF opens a block of its own wherever it stands: the ENDIF
        // closes that one, and the outer IF is left open.
        {"if 0\nif 0\nendif", "1: IF without ENDIF\n"},
        {"if 0\n lab if 1\nendif", "1: IF without ENDIF\n"},
        {"if 0\n lab: if 1\nendif", "1: IF without ENDIF\n"},
        {"if 0\n. if 1\nendif", "1: IF without ENDIF\n"},
        {"if 0\nIF 1\nEndIf", "1: IF without ENDIF\n"},
        {"if 0\n  if\nendif", "1: IF without ENDIF\n"},
        // The IF that a message names is the innermost left open, skipped or not.
        {"if 1\nnop\nif 0\nif 1\nendif", "3: IF without ENDIF\n1: IF without ENDIF\n"},
        {"if 1\nendif junk", "2: unexpected 'junk' after the operand\n"},
        {"if 1\nendif 1", "2: unexpected '1' after the operand\n"},
        {"if 1 x\nendif", "1: unexpected 'x' after the operand\n"},
        {"if 0\nendif\nendif", "3: ENDIF without IF\n"},
        {"if 0\nelse\nelse\nendif", "3: ELSE after ELSE\n"},
        {"if 1\nelse\nelseif 1\nelse\nendif", "3: ELSEIF after ELSE\n4: ELSE after ELSE\n"},
    });
}

// The same errors where the lines of conditional code are indented four spaces, and read
// several bytes at once (a comment line after each source gives every line the room).
TEST(AssemblerErrors, IndentedBlocks) {
    std::string deep;  // one IF more than the nesting allowed
    for (int i = 0; i <= asm6::MAX_IF_NESTING; ++i) deep += "    if 1\n";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"    if 0\n    if :\n    endif\n    db 2\n    endif", "5: ENDIF without IF\n"},
        {"    if 1\n    endif\n    endif", "3: ENDIF without IF\n"},
        {"    if 0\n    if 1\n    endif", "1: IF without ENDIF\n"},
        {"    if 1\n    if 0\n    endif\n    endif\n    endif\n    nop", "5: ENDIF without IF\n"},
        {"    if 1\n    endif\n    if 1 2\n    endif", "3: unexpected '2' after the operand\n"},
        {deep, "257: IF nested deeper than 256\n"},
        {"    if 0\n" + deep, "257: IF nested deeper than 256\n"},
    };
    for (const auto& [text, expected] : rows) {
        const std::string source = text + "\n; the lines above are read sixteen bytes at a time\n";
        asm6::AssemblyResult r = assembleSource(source);
        EXPECT_FALSE(r.ok) << "source:\n" << source;
        EXPECT_EQ(errorText(r), expected) << "source:\n" << source;
    }
}

TEST(AssemblerErrors, AddressDirectives) {
    checkRows({
        {"org $10\npad 5", "2: PAD $5 is behind the current address $10\n"},
        {"org $10\nnop\norg 5", "3: ORG $5 is behind the current address $11\n"},
        {"align 0", "1: ALIGN needs a positive value, not 0\n"},
        {"dsb -1", "1: DSB count -1 is negative\n"},
        {"dsw -1", "1: DSW count -1 is negative\n"},
        {"rept -1\nendr", "1: REPT count -1 is negative\n"},
        {"rept 3 x\nnop\nendr", "1: unexpected 'x' after the operand\n"},
        {"base -1", "1: BASE address -1 is negative\n"},
    });
}

TEST(AssemblerErrors, ErrorDirectiveAndMacroLines) {
    checkRows({
        {"nop\nerror \"custom stop\"\ndb 300", "2: custom stop\n"},
        {"if 1 > 0\n.error \"too big\"\nendif", "2: too big\n"},
        {"if fwd > 0\nerror \"late\"\nendif\nfwd = 1", "2: late\n"},
        {"if fwd > 5\nerror \"not this one\"\nendif\nfwd = 1\ndb 300",
         "5: value 300 does not fit a byte\n"},
        {"macro m\n nop\n db 300\nendm\n m", "3: value 300 does not fit a byte\n"},
        {"rept 2\n db 256\nendr",
         "2: value 256 does not fit a byte\n2: value 256 does not fit a byte\n"},
    });
}

// The forms of AssemblerBytes.DirectiveLineForms in error: a label defined twice, an operand
// with more after it, a directive that is none.
TEST(AssemblerErrors, DirectiveLineForms) {
    checkRows({
        {"l: .db 1\nl: .db 2\n", "2: 'l' is already defined at test.asm:1\n"},
        {"l: .db 1 )\n", "1: unexpected ')' after the operand\n"},
        {"zp .dsb )\n", "1: unexpected ')' in expression\n"},
        {"    .dw 1 2\n", "1: unexpected '2' after the operand\n"},
        {"    .db 1 : 2\n", "1: unexpected ':' after the operand\n"},
        {"    .nothing 1\n", "1: unknown directive '.nothing'\n"},
        {"l: .nothing 1\n", "1: unknown instruction or directive '.nothing'\n"},
        {"l .nothing 1\n", "1: unknown instruction or directive '.nothing'\n"},
    });
}

TEST(AssemblerErrors, AtMostTwentyAreKept) {
    std::string source;
    for (int i = 0; i < 30; ++i) source += "label" + std::to_string(i) + " bogus\n";
    asm6::AssemblyResult r = assembleSource(source);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 20u);
    EXPECT_EQ(r.errors.front().line, 1u);
    EXPECT_EQ(r.errors.back().line, 20u);
    EXPECT_GE(r.errorCount, 20u);
}

// The pass ends at the twentieth definite error, on each kind of line the pass loop assembles
// without leaving its reading of the file, among lines it passes over (blank, implied).
TEST(AssemblerErrors, TwentyDefiniteErrorsEndThePass) {
    struct Row {
        const char* line;   // each third line, after " nop" and a blank line
        unsigned lastLine;  // of the twentieth error
    };
    for (Row row : {
             Row{"    lda (", 59},
             Row{"    lda #1 )", 59},
             Row{"l:", 62},  // the first defines it
             Row{"x = )", 59},
             Row{"    .db )", 59},
         }) {
        std::string source;
        for (int i = 0; i < 30; ++i) source += " nop\n" + std::string(row.line) + "\n\n";
        asm6::AssemblyResult r = assembleSource(source);
        ASSERT_EQ(r.errors.size(), 20u) << row.line;
        EXPECT_EQ(r.errorCount, 20u) << row.line;
        EXPECT_EQ(r.errors.front().line, row.lastLine - 57) << row.line;
        EXPECT_EQ(r.errors.back().line, row.lastLine) << row.line;
    }
}

// The same for the lines of macro expansions, which the pass loop also reads in loops of its
// own (a long expansion in one of them from the call on): the seventh call's second error ends
// the pass, before its third.
TEST(AssemblerErrors, TwentyDefiniteErrorsInExpansionsEndThePass) {
    struct Case {
        int nops;  // the lines of the body before its three errors
        std::uint32_t line, callLine;
    };
    for (const Case& c : {Case{1, 4, 13}, Case{20, 23, 32}}) {
        std::string source = "macro m\n";
        for (int i = 0; i < c.nops; ++i) source += " nop\n";
        source += " lda (\n lda (\n lda (\nendm\n";
        for (int i = 0; i < 30; ++i) source += " m\n";
        asm6::AssemblyResult r = assembleSource(source);
        ASSERT_EQ(r.errors.size(), 20u) << c.nops;
        EXPECT_EQ(r.errorCount, 20u) << c.nops;
        EXPECT_EQ(r.errors.back().line, c.line) << c.nops;
        ASSERT_EQ(r.errors.back().notes.size(), 1u) << c.nops;
        EXPECT_EQ(r.errors.back().notes[0].line, c.callLine) << c.nops;
    }
}

TEST(AssemblerErrors, ManyValueErrorsAreCountedBeyondTwenty) {
    std::string source;
    for (int i = 0; i < 30; ++i) source += "db 300\n";
    asm6::AssemblyResult r = assembleSource(source);
    EXPECT_EQ(r.errors.size(), 20u);
    EXPECT_EQ(r.errorCount, 30u);
}

}  // namespace

namespace {

// Twenty value errors filled the kept list; a pass that then stops on definite errors drops
// them, and the definite ones must still be shown, the first in source order.
TEST(AssemblerErrors, DefiniteErrorsAfterTwentyValueErrorsAreShown) {
    struct Row {
        std::string tail;
        std::string expected;
    };
    for (const Row& row : std::vector<Row>{
             {"error \"stop here\"\n", "21: stop here\n"},
             {"rept 20000\n dsb 1000\nendr\n", "22: output larger than 16 MiB\n"},
             {std::string("x bogus\n") +
                  [] {
                      std::string more;
                      for (int i = 0; i < 19; ++i) more += "y bogus\n";
                      return more;
                  }(),
              "21: unknown instruction or directive 'bogus'\n"
              "22: unknown instruction or directive 'bogus'\n"},
         }) {
        std::string source;
        for (int i = 0; i < 20; ++i) source += "db 300\n";
        asm6::AssemblyResult r = assembleSource(source + row.tail);
        EXPECT_FALSE(r.ok);
        std::string text = errorText(r);
        EXPECT_EQ(text.substr(0, row.expected.size()), row.expected) << row.tail;
        EXPECT_EQ(text.find("value 300"), std::string::npos) << text;
    }
}

TEST(AssemblerErrors, ExpansionNotesNameEveryCall) {
    asm6::AssemblyResult r = assembleSource(
        "macro inner\nx bogus\nendm\nmacro outer\n inner\nendm\n outer\nrept 2\n db 256\nendr\n");
    ASSERT_EQ(r.errors.size(), 3u) << errorText(r);
    EXPECT_EQ(asm6::formatDiagnostic(r.errors[0]),
              "test.asm:2: error: unknown instruction or directive 'bogus'\n"
              "test.asm:5: note: in the expansion of 'inner' called here\n"
              "test.asm:7: note: in the expansion of 'outer' called here");
    EXPECT_EQ(asm6::formatDiagnostic(r.errors[1]),
              "test.asm:9: error: value 256 does not fit a byte\n"
              "test.asm:8: note: in the expansion of 'REPT' called here");
}

}  // namespace
