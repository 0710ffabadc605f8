// INCLUDE and INCBIN on real files in a temporary folder: paths relative to the including
// file, the file and line named in messages, offsets and sizes.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace {

using asm6_test::errorText;
using asm6_test::TempFolder;
using asm6_test::toHex;

// Small source trees are written to a temporary folder, assembled, and checked by their output
// bytes in hex or by their messages. This helper passes the full path to open and the bare name
// separately; messages show the bare name, so expected texts do not depend on where the temporary
// folder lies. The tests start with how included and binary files are found and reported, then
// turn to large sources whose lines cross the reader's block boundaries. Tests with a table of
// rows rewrite main.asm for each row, or make a new folder for it.
asm6::AssemblyResult assembleIn(const TempFolder& folder, const std::string& main) {
    return asm6::assembleFile((folder.path() / main).string(), main, {});
}

TEST(AssemblerFiles, IncludeIsRelativeToTheIncludingFile) {
    TempFolder t;
    t.write("main.asm", "db 1\ninclude sub/a.asm\ndb 4\n");
    // b.asm exists in sub/ and not beside main.asm, so this include succeeds only if it is looked
    // up from the folder of a.asm.
    t.write("sub/a.asm", "db 2\n.incsrc \"b.asm\"\n");
    t.write("sub/b.asm", "db 3");
    asm6::AssemblyResult r = assembleIn(t, "main.asm");
    ASSERT_TRUE(r.ok) << errorText(r);
    EXPECT_EQ(toHex(r.output), "01 02 03 04");
}

TEST(AssemblerFiles, IncludeWithBackslashesAndSymbolsAcrossFiles) {
    TempFolder t;
    // The backslash in the path has to work as a folder separator whatever the host uses. Both
    // symbols come from the included file: VALUE gives A9 07, and routine = $1234 gives 20 34 12,
    // low byte first.
    t.write("main.asm", "include \"sub\\defs.asm\"\nlda #VALUE\njsr routine\n");
    t.write("sub/defs.asm", "VALUE = 7\nroutine = $1234\n");
    asm6::AssemblyResult r = assembleIn(t, "main.asm");
    ASSERT_TRUE(r.ok) << errorText(r);
    EXPECT_EQ(toHex(r.output), "A9 07 20 34 12");
}

TEST(AssemblerFiles, ErrorsNameTheIncludedFileAndLine) {
    TempFolder t;
    t.write("main.asm", "nop\ninclude inc.asm\n");
    t.write("inc.asm", "nop\n\ndb 999\n");
    asm6::AssemblyResult r = assembleIn(t, "main.asm");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].file, "inc.asm");
    EXPECT_EQ(r.errors[0].line, 3u);
    EXPECT_EQ(asm6::formatDiagnostic(r.errors[0]),
              "inc.asm:3: error: value 999 does not fit a byte");
}

TEST(AssemblerFiles, ErrorsInsideAMacroNameTheMacroLineAndTheCall) {
    TempFolder t;
    t.write("main.asm", "include macros.asm\n nop\n bad 5\n");
    t.write("macros.asm", "macro bad v\n nop\n db v * 100\nendm\n");
    asm6::AssemblyResult r = assembleIn(t, "main.asm");
    ASSERT_EQ(r.errors.size(), 1u) << errorText(r);
    EXPECT_EQ(asm6::formatDiagnostic(r.errors[0]),
              "macros.asm:3: error: value 500 does not fit a byte\n"
              "main.asm:3: note: in the expansion of 'bad' called here");
}

TEST(AssemblerFiles, IncbinWithOffsetAndSize) {
    TempFolder t;
    t.write("data.bin", std::string("\x10\x11\x12\x13\x14", 5));
    struct Row {
        const char* line;
        const char* expected;
    };
    // An offset equal to the file size (5 of 5) is valid and gives no bytes, as does a size of 0.
    // Offset 6 is the first one refused, see FileErrors.
    for (Row row :
         {Row{"incbin data.bin", "10 11 12 13 14"}, Row{"incbin \"data.bin\", 2", "12 13 14"},
          Row{"bin data.bin, 1, 3", "11 12 13"}, Row{"incbin data.bin, 5", ""},
          Row{"incbin data.bin, 0, 0", ""}}) {
        t.write("main.asm", row.line);
        asm6::AssemblyResult r = assembleIn(t, "main.asm");
        EXPECT_TRUE(r.ok) << row.line << "\n" << errorText(r);
        EXPECT_EQ(toHex(r.output), row.expected) << row.line;
    }
}

TEST(AssemblerFiles, FileErrors) {
    TempFolder t;
    t.write("data.bin", "abcde");
    t.write("a.asm", "include b.asm\n");
    t.write("b.asm", "nop\ninclude a.asm\n");
    std::filesystem::create_directories(t.path() / "folder");
    struct Row {
        const char* line;
        const char* expected;
    };
    // The number before each message is the line in the file at fault. In the third row the offset
    // alone is valid, but 2 + 4 = 6 passes the end at 5.
    for (Row row : {
             Row{"incbin data.bin, 6", "1: INCBIN offset 6 is outside 'data.bin' (5 bytes)\n"},
             Row{"incbin data.bin, -1", "1: INCBIN offset -1 is outside 'data.bin' (5 bytes)\n"},
             Row{"incbin data.bin, 2, 4",
                 "1: INCBIN of 4 bytes from offset 2 runs past the end of 'data.bin' (5 bytes)\n"},
             Row{"incbin data.bin, 0, -1", "1: INCBIN size -1 is negative\n"},
             Row{"incbin missing.bin", "1: cannot open 'missing.bin': no such file\n"},
             Row{"incbin folder", "1: cannot read 'folder': it is a folder\n"},
             Row{"include folder", "1: cannot read 'folder': it is a folder\n"},
             Row{"include missing.asm", "1: cannot open 'missing.asm': no such file\n"},
             Row{"include", "1: missing file name\n"},
             Row{"include a.asm", "2: include cycle: 'a.asm' is already being assembled\n"},
         }) {
        t.write("main.asm", row.line);
        asm6::AssemblyResult r = assembleIn(t, "main.asm");
        EXPECT_FALSE(r.ok) << row.line;
        EXPECT_EQ(errorText(r), row.expected) << row.line;
    }
}

TEST(AssemblerFiles, LargeFileReadInBlocksGivesTheSameAsText) {
    // Lines of every length cross the reader's block boundaries; one line is longer than a
    // block; CRLF and a last line without a newline.
    std::string text;
    // i % 251 keeps each value within a byte, and i % 97 trailing spaces vary the line length so
    // that block ends fall at many different places in a line.
    for (int i = 0; i < 40000; ++i) {
        text +=
            " db " + std::to_string(i % 251) + std::string(static_cast<std::size_t>(i % 97), ' ');
        text += (i % 3 == 0) ? "\r\n" : "\n";
    }
    text += " db 1";
    // This one line is 5 + 2 * 100000 = 200005 characters long and gives 100001 bytes.
    for (int i = 0; i < 100000; ++i) text += ",2";
    text += "\n; the end\n db 3";
    TempFolder t;
    t.write("big.asm", text);
    asm6::AssemblyResult fromFile = assembleIn(t, "big.asm");
    // The same text assembled from memory is the reference for the result read from the file.
    asm6::AssemblyResult fromText = asm6::assembleText("big.asm", text, {});
    ASSERT_TRUE(fromFile.ok) << errorText(fromFile);
    ASSERT_TRUE(fromText.ok) << errorText(fromText);
    // 40000 bytes from the loop, 100001 from the long line and 1 from the last db; the comment
    // line adds none.
    EXPECT_EQ(fromFile.output.size(), 40000u + 100001u + 1u);
    EXPECT_TRUE(fromFile.output == fromText.output);
}

TEST(AssemblerFiles, ErrorLinesInALargeFile) {
    std::string text;
    // Starting at 1 makes i the line number. The second error is on the last line, so a count that
    // drifts anywhere in the file shows up.
    for (int i = 1; i < 30000; ++i) text += (i == 12345 || i == 29999) ? " db 999\n" : " nop\n";
    TempFolder t;
    t.write("big.asm", text);
    asm6::AssemblyResult r = assembleIn(t, "big.asm");
    EXPECT_EQ(errorText(r),
              "12345: value 999 does not fit a byte\n"
              "29999: value 999 does not fit a byte\n");
}

TEST(AssemblerFiles, SkippedLinesOfALargeFileKeepTheLineNumbers) {
    // Skipped blocks cross the reader's block boundaries, with lines of every length and
    // blocks nested in them; the errors after them name their lines.
    std::string text = "if 0\n";
    // line holds the number of the last line written: 1 for "if 0", then one more per pass, so
    // 20001 after the loop.
    int line = 1;
    for (int i = 0; i < 20000; ++i, ++line) {
        // In each thousand lines a nested block opens at 10 and closes at 20. Its "if 1" must not
        // switch assembly on, and its endif must not end the outer block.
        if (i % 1000 == 10) {
            text += " if 1\n";
        } else if (i % 1000 == 20) {
            text += " endif\n";
        } else {
            // Each filler line would be an error if assembled, so a skipped line that leaks
            // through adds a message and fails the test.
            text += " db 999 ;" + std::string(static_cast<std::size_t>(i % 53), 'x') + "\n";
        }
    }
    text += "else\n db 998\nendif\n db 997\n";
    TempFolder t;
    t.write("big.asm", text);
    asm6::AssemblyResult r = assembleIn(t, "big.asm");
    const int elseLine = line + 1;
    EXPECT_EQ(errorText(r), std::to_string(elseLine + 1) + ": value 998 does not fit a byte\n" +
                                std::to_string(elseLine + 3) + ": value 997 does not fit a byte\n");
}

TEST(AssemblerFiles, MissingMainSource) {
    TempFolder t;
    asm6::AssemblyResult r = asm6::assembleFile((t.path() / "none.asm").string(), "none.asm", {});
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    // No source line caused this failure, so the message carries no line number, unlike the one
    // for a missing include.
    EXPECT_EQ(asm6::formatDiagnostic(r.errors[0]),
              "none.asm: error: cannot open 'none.asm': no such file");
}

// A source file is read in blocks, smaller for a small file than for a large one: every line
// must come out whole wherever the blocks end, however long (longer than a block too), in a
// main file or an included one, with or without a last '\n'.
TEST(AssemblerFiles, LinesAreWholeWhereverTheReadBlocksEnd) {
    struct Row {
        std::size_t lines;     // of "db n"
        std::size_t longLine;  // the length of a comment after every 97th line
        bool lastNewline;
    };
    for (Row row : {Row{10, 0, false}, Row{1500, 0, true}, Row{1500, 5000, false},
                    Row{20000, 0, true}, Row{20000, 40000, false}, Row{3, 70000, true}}) {
        std::string source;
        std::vector<std::uint8_t> expected;
        for (std::size_t i = 0; i < row.lines; ++i) {
            source += " db " + std::to_string(i % 256);
            // The comment lengthens the line without adding output, so expected stays one byte per
            // line.
            if (row.longLine > 0 && i % 97 == 0) source += " ;" + std::string(row.longLine, 'x');
            source += "\n";
            expected.push_back(static_cast<std::uint8_t>(i % 256));
        }
        if (!row.lastNewline) source.pop_back();
        TempFolder t;
        t.write("main.asm", source);
        // When main.asm lacks its last newline, the db here must still start a line of its own:
        // the first row has to end in 09 01.
        t.write("outer.asm", "include main.asm\n db 1");
        asm6::AssemblyResult r = assembleIn(t, "main.asm");
        ASSERT_TRUE(r.ok) << errorText(r);
        EXPECT_EQ(r.output, expected) << row.lines << " lines, long " << row.longLine;
        asm6::AssemblyResult included = assembleIn(t, "outer.asm");
        ASSERT_TRUE(included.ok) << errorText(included);
        expected.push_back(1);
        EXPECT_EQ(included.output, expected) << row.lines << " lines, long " << row.longLine;
    }
}

}  // namespace
