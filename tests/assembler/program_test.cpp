// The real asm6 program in a temporary folder: exit statuses, what it prints, the files it
// writes and that a failed run leaves an existing output untouched.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace {

namespace fs = std::filesystem;
using asm6_test::runAsm6;
using asm6_test::TempFolder;

// Assembles to three bytes, A9 01 for the load and 60 for the return, which is the size the
// successful runs expect.
const char* GOOD = "start: lda #1\n rts\n";

TEST(Asm6Program, SuccessWritesTheOutputAndOneLine) {
    TempFolder t;
    t.write("prog.asm", GOOD);
    asm6_test::ProgramRun run = runAsm6(t.path(), {"prog.asm"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "prog.bin: 3 bytes\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(t.read("prog.bin"), std::string("\xA9\x01\x60", 3));
    EXPECT_FALSE(fs::exists(t.path() / "prog.lst"));
}

TEST(Asm6Program, QuietPrintsNothing) {
    TempFolder t;
    t.write("prog.asm", GOOD);
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "prog.asm", "image.nes"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(t.read("image.nes").size(), 3u);
}

TEST(Asm6Program, FailureLeavesAnExistingOutputUntouched) {
    TempFolder t;
    t.write("prog.asm", "nop\n db 1000\n bogus here\n");
    t.write("prog.bin", "old contents");
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "prog.asm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "prog.asm:2: error: value 1000 does not fit a byte\n"
              "prog.asm:3: error: unknown instruction or directive 'here'\n");
    EXPECT_EQ(t.read("prog.bin"), "old contents");
    // Nothing else is left in the folder: no temporary file, no listing.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(t.path())) {
        (void)e;
        ++entries;
    }
    // The source and the old output. The count also relies on runAsm6 leaving no captured output
    // of its own in this folder.
    EXPECT_EQ(entries, 2u);
}

TEST(Asm6Program, OutputsWithTheLongestNamesAreWritten) {
    // The temporary file beside the output must be a valid name too, whatever the output's.
    for (std::size_t length : {200u, 240u, 255u}) {
        TempFolder t;
        t.write("prog.asm", GOOD);
        const std::string output(length, 'o');
        asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "prog.asm", output});
        EXPECT_EQ(run.status, 0) << length << ": " << run.err;
        EXPECT_EQ(t.read(output).size(), 3u) << length;
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(t.path())) {
            (void)e;
            ++entries;
        }
        EXPECT_EQ(entries, 2u) << length << ": no temporary file left";
    }
}

TEST(Asm6Program, ValueErrorsGoToStandardError) {
    TempFolder t;
    t.write("prog.asm", "nop\n db 1000\n");
    asm6_test::ProgramRun run = runAsm6(t.path(), {"prog.asm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "prog.asm:2: error: value 1000 does not fit a byte\n");
    EXPECT_FALSE(fs::exists(t.path() / "prog.bin"));
}

TEST(Asm6Program, SuccessReplacesAnExistingOutput) {
    TempFolder t;
    t.write("prog.asm", GOOD);
    // Longer than the three new bytes: if the file were overwritten without being cut, the tail of
    // this text would remain and the comparison would fail.
    t.write("prog.bin", "old contents that are longer");
    EXPECT_EQ(runAsm6(t.path(), {"-q", "prog.asm"}).status, 0);
    EXPECT_EQ(t.read("prog.bin"), std::string("\xA9\x01\x60", 3));
}

TEST(Asm6Program, ListingOption) {
    TempFolder t;
    t.write("prog.asm", "; demo\n org $6000\nstart: lda #1\n rts\n");
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "-l", "prog.asm"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each row shows the address before its line takes effect, so the org line still reads 0000
    // and the next one 6000. The load takes two bytes, which puts the return at 6002.
    EXPECT_EQ(t.read("prog.lst"),
              "0000                              ; demo\n"
              "0000                               org $6000\n"
              "6000  A9 01                       start: lda #1\n"
              "6002  60                           rts\n");
    // A third name asks for a listing by itself, without -l.
    run = runAsm6(t.path(), {"-q", "prog.asm", "out.bin", "named.lst"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(t.read("named.lst").find("6002  60"), std::string::npos);
}

TEST(Asm6Program, DefineOption) {
    TempFolder t;
    t.write("prog.asm", "ifdef FAST\n db 1\nelse\n db 2\nendif\nifdef SLOW\n db 3\nendif\n");
    // FAST chooses between 1 and 2 and SLOW adds a 3 or nothing, so the bytes tell which names
    // were defined: 02 for none, 01 03 for both. The expected strings come from plain literals, so
    // a new row whose output holds a zero byte would be cut short there.
    for (auto [args, expected] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-q", "prog.asm"}, "\x02"},
             {{"-q", "-dFAST", "prog.asm"}, "\x01"},
             {{"-q", "-d", "FAST", "-dSLOW", "prog.asm"}, "\x01\x03"},
         }) {
        ASSERT_EQ(runAsm6(t.path(), args).status, 0);
        EXPECT_EQ(t.read("prog.bin"), expected) << args[1];
    }
}

TEST(Asm6Program, BadCommandLineExitsWithTwo) {
    TempFolder t;
    t.write("prog.asm", GOOD);
    // In order: no source, an unknown option, one name more than the three accepted, and -d with
    // no name after it. Status 2 sets these apart from a failed assembly, which gives 1.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"-z", "prog.asm"}, {"prog.asm", "a", "b", "c"}, {"prog.asm", "-d"}}) {
        asm6_test::ProgramRun run = runAsm6(t.path(), args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: asm6"), std::string::npos);
    }
    // The last row names a good source before the faulty option, so the whole command line must be
    // checked before any output is written.
    EXPECT_FALSE(fs::exists(t.path() / "prog.bin"));
}

TEST(Asm6Program, HelpGoesToStandardOutput) {
    TempFolder t;
    for (const char* option : {"-?", "-h", "--help"}) {
        asm6_test::ProgramRun run = runAsm6(t.path(), {option});
        EXPECT_EQ(run.status, 0) << option;
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(run.out.rfind("usage: asm6 [options] SOURCE [OUTPUT [LISTING]]\n", 0), 0u)
            << option;
        EXPECT_EQ(run.err, "");
    }
}

TEST(Asm6Program, MissingSourceIsAnError) {
    TempFolder t;
    asm6_test::ProgramRun run = runAsm6(t.path(), {"nothing.asm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "nothing.asm: error: cannot open 'nothing.asm': no such file\n");
}

TEST(Asm6Program, AtMostTwentyErrorsArePrinted) {
    TempFolder t;
    std::string source;
    for (int i = 0; i < 25; ++i) source += " db 300\n";
    t.write("prog.asm", source);
    asm6_test::ProgramRun run = runAsm6(t.path(), {"prog.asm"});
    EXPECT_EQ(run.status, 1);
    std::size_t lines = 0;
    for (char c : run.err) lines += c == '\n';
    EXPECT_EQ(lines, 21u);  // twenty errors and the count of the rest
    EXPECT_NE(run.err.find("prog.asm:20: error:"), std::string::npos);
    EXPECT_EQ(run.err.find("prog.asm:21: error:"), std::string::npos);
    EXPECT_NE(run.err.find("5 more errors not shown"), std::string::npos);
}

TEST(Asm6Program, BadInputsEndWithStatusOne) {
    TempFolder t;
    std::string junk;
    // As 7919 is odd, its multiples modulo 256 run through all 256 byte values before repeating
    // (0, 239, 222 and so on), so the junk includes zero bytes and line breaks. The largest
    // product, about 792 million, still fits a 32-bit int.
    for (int i = 0; i < 100000; ++i) junk += static_cast<char>((i * 7919) % 256);
    t.write("junk.asm", junk);
    t.write("folder.asm", "incbin .\n");
    t.write("missing.asm", "incbin nothing.bin\n");
    t.write("self.asm", "include self.asm\n");
    t.write("rept.asm", "rept 1000000000\n nop\nendr\n");
    // The self-include has no natural end and the repeat asks for a billion instructions; both
    // must be stopped with an error.
    for (const char* name : {"junk.asm", "folder.asm", "missing.asm", "self.asm", "rept.asm"}) {
        asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", name, "out.bin"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find(": error: "), std::string::npos) << name;
        EXPECT_FALSE(fs::exists(t.path() / "out.bin")) << name;
    }
}

TEST(Asm6Program, FamilyBasicImage) {
    TempFolder t;
    asm6_test::ProgramRun run =
        runAsm6(t.path(), {"-q", std::string(EXAMPLES_DIR) + "/hello.asm", "hello.nes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(t.read("hello.nes").size(), 40976u);
}

}  // namespace
