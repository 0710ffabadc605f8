// Parsing of asm6's command line: options, the derived file names and the refusals.
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

using asm6::CommandLine;
using asm6::parseCommandLine;

// The output and listing names both come from the source name: its extension is replaced, its
// directory kept, and a name without an extension just gains one. An explicit output name does not
// change the listing name, so "a.asm out.nes" still lists to a.lst. A third name sets the listing
// path and turns the listing on without -l.
TEST(AsmCommandLine, DerivedNames) {
    struct Row {
        std::vector<std::string> args;
        std::string output, listing;
        bool listingOn;
    };
    for (const Row& row : std::vector<Row>{
             {{"game.asm"}, "game.bin", "game.lst", false},
             {{"dir/game.s"}, "dir/game.bin", "dir/game.lst", false},
             {{"noext"}, "noext.bin", "noext.lst", false},
             {{"-l", "a.asm"}, "a.bin", "a.lst", true},
             {{"a.asm", "out.nes"}, "out.nes", "a.lst", false},
             {{"a.asm", "out.nes", "list.txt"}, "out.nes", "list.txt", true},
             {{"a.asm", "-q", "out.nes"}, "out.nes", "a.lst", false},
         }) {
        CommandLine c = parseCommandLine(row.args);
        // A refused row ends the test here and prints the parser's own error, since the names
        // below count only for an accepted command line.
        ASSERT_EQ(c.action, CommandLine::Action::Assemble) << row.args[0] << " " << c.error;
        EXPECT_EQ(c.output, row.output) << row.args.back();
        EXPECT_EQ(c.listingPath, row.listing) << row.args.back();
        EXPECT_EQ(c.listing, row.listingOn) << row.args.back();
    }
}

// -d takes its name glued on or as the next argument, and the names keep their order.
TEST(AsmCommandLine, Options) {
    CommandLine c = parseCommandLine({"-q", "-dFOO", "-d", "BAR", "src.asm"});
    ASSERT_EQ(c.action, CommandLine::Action::Assemble);
    EXPECT_TRUE(c.quiet);
    EXPECT_EQ(c.defines, (std::vector<std::string>{"FOO", "BAR"}));
    EXPECT_EQ(c.source, "src.asm");
    // After "--" a leading dash no longer marks an option.
    EXPECT_EQ(parseCommandLine({"--", "-odd.asm"}).source, "-odd.asm");
    // -L implies -l: it turns on the listing as well as the expansions in it.
    CommandLine expansions = parseCommandLine({"-L", "src.asm"});
    EXPECT_TRUE(expansions.listing);
    EXPECT_TRUE(expansions.listExpansions);
    EXPECT_EQ(expansions.listingPath, "src.lst");
    EXPECT_FALSE(parseCommandLine({"-l", "src.asm"}).listExpansions);
}

// Help wins even when a source file has already been given.
TEST(AsmCommandLine, Help) {
    for (const char* option : {"-?", "-h", "--help"}) {
        EXPECT_EQ(parseCommandLine({"x.asm", option}).action, CommandLine::Action::Help) << option;
    }
}

TEST(AsmCommandLine, Refusals) {
    struct Row {
        std::vector<std::string> args;
        std::string error;
    };
    for (const Row& row : std::vector<Row>{
             {{}, "no source file given"},
             {{"-q"}, "no source file given"},
             {{"a", "b", "c", "d"}, "too many arguments"},
             {{"-x", "a.asm"}, "unknown option '-x'"},
             {{"a.asm", "-d"}, "-d needs a name"},
             {{"-d1x", "a.asm"}, "-d: not a valid name: '1x'"},
             {{""}, "empty file name"},
         }) {
        // Failures are labelled with the expected error because the first row has no arguments to
        // print.
        CommandLine c = parseCommandLine(row.args);
        EXPECT_EQ(c.action, CommandLine::Action::Bad) << row.error;
        EXPECT_EQ(c.error, row.error);
    }
}

}  // namespace
