// Inputs meant to break an assembler: each must end quickly with a clear error, never a crash,
// a hang or unbounded memory.
#include <gtest/gtest.h>

#include <random>

#include "asm_test_support.h"

namespace {

using asm6_test::assembleSource;
using asm6_test::errorText;
using asm6_test::TempFolder;

TEST(AssemblerBadInput, BinaryJunk) {
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        std::string junk(4096 + round * 997, '\0');
        for (char& c : junk) c = static_cast<char>(random());
        asm6::AssemblyResult r = assembleSource(junk);
        EXPECT_FALSE(r.ok) << "round " << round;
        EXPECT_FALSE(r.errors.empty()) << "round " << round;
        EXPECT_LE(r.errors.size(), 20u);
    }
}

TEST(AssemblerBadInput, TenMegabyteLine) {
    struct Row {
        std::string source;
        std::string expected;
    };
    std::string many(10'000'000, 'x');
    std::string ones;
    for (int i = 0; i < 1'000'000; ++i) ones += "1,";
    for (const Row& row : std::vector<Row>{
             {many + " " + many,
              "1: unknown instruction or directive "
              "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'\n"},
             {" db " + ones, "1: missing value\n"},
             {" db \"" + many, "1: missing closing quote\n"},
             {" lda #" + std::string(5'000'000, '(') + "1", "1: expression nested too deeply\n"},
             {" db " + std::string(5'000'000, '-') + "1", "1: expression nested too deeply\n"},
             {" db " + std::string(10'000'000, '\''),
              "1: unexpected '" + std::string(40, '\'') + "' after a string\n"},
         }) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(errorText(r), row.expected) << row.source.substr(0, 20);
    }
}

TEST(AssemblerBadInput, TenMegabyteLineOfValidData) {
    std::string data = "0";
    for (int i = 0; i < 2'000'000; ++i) data += ",255";
    // Plain, with an EQU in force, and as a macro argument: the long line is no error.
    for (const std::string& source :
         {" db " + data, "e equ 1\n db e," + data,
          "macro m v\n db v\nendm\n m \"" + std::string(3'000'000, 'x') + "\""}) {
        asm6::AssemblyResult r = assembleSource(source);
        ASSERT_TRUE(r.ok) << errorText(r);
        EXPECT_GE(r.output.size(), 2'000'001u);
    }
}

TEST(AssemblerBadInput, SelfCallingMacro) {
    asm6::AssemblyResult r = assembleSource("macro again\n nop\n again\nendm\n again\n");
    EXPECT_EQ(errorText(r), "3: macro calls nested deeper than 64 (does 'again' call itself?)\n");
}

TEST(AssemblerBadInput, MutuallyRecursiveEqu) {
    asm6::AssemblyResult r = assembleSource("a equ b+b\nb equ a+a\n db a\n");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 3u);
}

#define WORK                                                                                 \
    "too much work for a source of this size (a REPT, macro or EQU that grows too much, or " \
    "too many passes)\n"

TEST(AssemblerBadInput, HugeRepeats) {
    struct Row {
        const char* source;
        const char* expected;
    };
    for (Row row : {
             Row{"rept 1000000000\n nop\nendr", "2: " WORK},
             Row{"rept 1000000000\nendr",
                 "2: more than 10000000 lines in one pass (macro and REPT lines counted)\n"},
             Row{"rept 100000\nrept 100000\nrept 100000\nendr\nendr\nendr", "4: " WORK},
             // A REPT count that grows with every pass.
             Row{" org 1\nrept x*4\n nop\nendr\nx: nop", "3: " WORK},
             Row{"rept 2000000\n db ((((((((((((((((((((1))))))))))))))))))))\nendr", "2: " WORK},
             Row{"rept 20000\n dsb 1000\nendr", "2: output larger than 16 MiB\n"},
             Row{"rept 2000000\nl: nop\nendr",
                 "2: more than 1000000 symbols (labels in a long REPT?)\n"},
             Row{"dsb $7FFFFFFF", "1: output larger than 16 MiB\n"},
             Row{"dsw $7FFFFFFF, $1234", "1: output larger than 16 MiB\n"},
             Row{"enum 0\nrept 4\n dsb $7FFFFFFF\nendr\nende", "3: address beyond $FFFFFFFF\n"},
             Row{"org 0\n pad $7FFFFFFF", "2: output larger than 16 MiB\n"},
             Row{"enum 0\nrept 3\n dsw $7FFFFFFF, $1234\nendr\nende",
                 "3: address beyond $FFFFFFFF\n"},
         }) {
        asm6::AssemblyResult r = assembleSource(row.source);
        EXPECT_EQ(errorText(r), row.expected) << row.source;
    }
}

// Instructions and data meet the output limit byte for byte: what ends at 16 MiB exactly is
// kept, one byte more is the error, whichever way the bytes are emitted.
TEST(AssemblerBadInput, OutputLimitIsExact) {
    struct Row {
        const char* source;
        bool fits;
    };
    for (Row row : {
             Row{"dsb 16777213\n lda $1234", true},
             Row{"dsb 16777214\n lda $1234", false},
             Row{"dsb 16777214\n lda #1", true},
             Row{"dsb 16777215\n lda #1", false},
             Row{"dsb 16777215\n nop", true},
             Row{"dsb 16777216\n nop", false},
             Row{"dsb 16777215\n asl a", true},
             Row{"dsb 16777216\n asl a", false},
             Row{"dsb 16777215\n db 1", true},
             Row{"dsb 16777216\n db 1", false},
             Row{"dsb 16777214\n dw 1", true},
             Row{"dsb 16777215\n dw 1", false},
             Row{"dsb 16777214\nl: bne l", true},
             Row{"dsb 16777215\nl: bne l", false},
         }) {
        asm6::AssemblyResult r = assembleSource(row.source);
        if (row.fits) {
            EXPECT_TRUE(r.ok) << row.source << ": " << errorText(r);
            EXPECT_EQ(r.output.size(), 16777216u) << row.source;
        } else {
            EXPECT_EQ(errorText(r), "2: output larger than 16 MiB\n") << row.source;
        }
    }
}

// The lines of one pass are bounded too, for a source large enough to be given the work.
TEST(AssemblerBadInput, LinesOfOnePass) {
    std::string source = "; " + std::string(6'000'000, 'x') + "\nrept 20000000\n nop\nendr\n";
    asm6::AssemblyResult r = assembleSource(source);
    EXPECT_EQ(errorText(r),
              "3: more than 10000000 lines in one pass (macro and REPT lines counted)\n");
}

// The same for the lines of a file, which the pass loop counts in a register: the limit is met
// on the line past it, whatever the line is.
TEST(AssemblerBadInput, FileLinesOfOnePass) {
    struct Row {
        const char* last;  // after 9,999,999 empty lines
        const char* expected;
    };
    const char* const tooMany =
        "10000001: more than 10000000 lines in one pass (macro and REPT lines counted)\n";
    for (Row row : {
             Row{" nop\n", ""},
             Row{"\n nop\n", tooMany},
             Row{"\n\n", tooMany},
             Row{"\nl: lda #1\n", tooMany},
             Row{"\nx = 1\n", tooMany},
         }) {
        asm6::AssemblyResult r = assembleSource(std::string(9'999'999, '\n') + row.last);
        EXPECT_EQ(errorText(r), row.expected) << row.last;
    }
}

// And so are its bytes: long lines repeated, in a source large enough to be given the work
// for them (the work checks come second, so the bytes are what end it).
TEST(AssemblerBadInput, BytesOfOnePass) {
    std::string source = "; " + std::string(66'000'000, 'x') + "\nrept 1100000\n" +
                         std::string(995, ' ') + "nop\nendr\n";
    asm6::AssemblyResult r = assembleSource(source);
    EXPECT_EQ(errorText(r),
              "3: more than 1 GiB of source text in one pass (macro and REPT lines counted)\n");
}

// An EQU that swallows the next one's keyword made this repeat ever more lines in every pass
// and end with no message at all.
TEST(AssemblerBadInput, EquThatGrowsARepeatEachPass) {
    asm6::AssemblyResult r =
        assembleSource(" dw x\nx equ i*equ i*2\nrept i*2\n dw x\nendr\nx# equ i\n");
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors[0].line, 4u);
    EXPECT_EQ(r.errors[0].message, "unexpected 'i*2' after the operand");
    ASSERT_EQ(r.errors[0].notes.size(), 1u);
    EXPECT_EQ(r.errors[0].notes[0].line, 3u);
}

TEST(AssemblerBadInput, ManyMacroDefinitions) {
    std::string source;
    for (int i = 0; i <= 100'000; ++i) source += "macro m" + std::to_string(i) + "\nendm\n";
    asm6::AssemblyResult r = assembleSource(source);
    EXPECT_EQ(errorText(r), "200001: more than 100000 macro definitions\n");
}

TEST(AssemblerBadInput, OpenBlocksEndWithEachRepetition) {
    // Without that, one MACRO line would copy every later repetition into its body.
    for (const char* source : {"rept 1000000000\n nop\n macro m\n nop\nendr",
                               "rept 1000000000\n nop\n if 1\n nop\nendr"}) {
        asm6::AssemblyResult r = assembleSource(source);
        ASSERT_EQ(r.errors.size(), 20u) << source;
        EXPECT_EQ(r.errors[0].line, 3u) << source;
        EXPECT_NE(r.errors[0].message.find("without END"), std::string::npos)
            << r.errors[0].message;
    }
}

TEST(AssemblerBadInput, DeepAndCyclicIncludes) {
    TempFolder t;
    for (int i = 0; i < 80; ++i) {
        t.write("deep" + std::to_string(i) + ".asm",
                "include deep" + std::to_string(i + 1) + ".asm\n");
    }
    asm6::AssemblyResult deep =
        asm6::assembleFile((t.path() / "deep0.asm").string(), "deep0.asm", {});
    EXPECT_EQ(errorText(deep), "1: INCLUDE nested deeper than 64\n");
    ASSERT_EQ(deep.errors.size(), 1u);
    EXPECT_EQ(deep.errors[0].file, "deep64.asm");

    t.write("self.asm", "nop\ninclude self.asm\n");
    asm6::AssemblyResult self =
        asm6::assembleFile((t.path() / "self.asm").string(), "self.asm", {});
    EXPECT_EQ(errorText(self), "2: include cycle: 'self.asm' is already being assembled\n");
}

TEST(AssemblerBadInput, DeepConditionals) {
    std::string source;
    for (int i = 0; i < 300; ++i) source += "if 1\n";
    asm6::AssemblyResult r = assembleSource(source);
    EXPECT_EQ(errorText(r), "257: IF nested deeper than 256\n");
}

TEST(AssemblerBadInput, EquThatGrowsTooLong) {
    asm6::AssemblyResult r =
        assembleSource("a equ bbbbbbbbbbbbbbbb\nbbbbbbbbbbbbbbbb equ a a a a a a a a\n db a\n");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 3u);
}

}  // namespace
