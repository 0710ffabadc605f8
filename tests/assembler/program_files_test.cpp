// The files the real asm6 program reads and writes: outputs that are not regular files, outputs
// that name an input, long output names, the lookup of SOURCE and of INCLUDE and INCBIN names,
// and the listings.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <thread>
#endif

#include "asm_test_support.h"

namespace {

namespace fs = std::filesystem;
using asm6_test::runAsm6;
using asm6_test::TempFolder;

// Runs the assembler as a separate program inside a temporary folder and judges it from outside:
// exit status, captured output and error text, and what the folder holds afterwards. A test writes
// its sources, calls runAsm6 with that folder and the arguments, then reads the results back.
// Nothing is shared between tests but this small source and namesIn, and table tests make a new
// folder for each row, so a file left by one row cannot change the next. Links, FIFOs, devices and
// permissions are tested only where the platform is not Windows.
const char* GOOD = "start: lda #1\n rts\n";

// Every name in the folder but the runner's own captures.
std::vector<std::string> namesIn(const TempFolder& t) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.path())) {
        std::string n = e.path().filename().string();
        if (n != ".stdout" && n != ".stderr") names.push_back(n);
    }
    // A directory is iterated in no specified order, so the names are sorted to let callers
    // compare them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The prefix of each message is the output as it was given, while the quoted name is the input it
// turned out to be: 'link.asm' is reported as 's.asm'. Comparing the two names as text would miss
// that row and the './s.asm' one.
TEST(Asm6Files, AnOutputOrListingNamingAnInputIsRefusedBeforeWriting) {
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Row& row : std::vector<Row>{
             {{"-q", "s.asm", "s.asm"},
              "s.asm: error: the output names 's.asm', a file the assembly reads\n"},
             {{"-q", "s.asm", "./s.asm"},
              "./s.asm: error: the output names 's.asm', a file the assembly reads\n"},
             {{"-q", "s.asm", "inc.asm"},
              "inc.asm: error: the output names 'inc.asm', a file the assembly reads\n"},
             {{"-q", "s.asm", "data.bin"},
              "data.bin: error: the output names 'data.bin', a file the assembly reads\n"},
             {{"-q", "s.asm", "link.asm"},
              "link.asm: error: the output names 's.asm', a file the assembly reads\n"},
             {{"-q", "s.asm", "out.bin", "inc.asm"},
              "inc.asm: error: the listing names 'inc.asm', a file the assembly reads\n"},
         }) {
        TempFolder t;
        t.write("s.asm", " include inc.asm\n incbin data.bin\n");
        t.write("inc.asm", " nop\n");
        t.write("data.bin", "\x01");
#if !defined(_WIN32)
        fs::create_symlink("s.asm", t.path() / "link.asm");
#else
        // The symbolic link is made only in the other branch, so the row that needs it is skipped
        // here.
        if (row.args[2] == "link.asm") continue;
#endif
        asm6_test::ProgramRun run = runAsm6(t.path(), row.args);
        EXPECT_EQ(run.status, 1) << row.args[2];
        EXPECT_EQ(run.err, row.message);
        // The inputs are read back because an exit status of 1 alone would not show that they were
        // left untouched.
        EXPECT_EQ(t.read("s.asm"), " include inc.asm\n incbin data.bin\n");
        EXPECT_EQ(t.read("inc.asm"), " nop\n");
        EXPECT_EQ(t.read("data.bin"), "\x01");
        // This matters most for the last row, where only the listing is at fault: the valid
        // out.bin must not appear either, so both names have to be checked before the first write.
        EXPECT_FALSE(fs::exists(t.path() / "out.bin")) << row.args[2];
    }
}

TEST(Asm6Files, LongOutputNamesWork) {
    // 255 bytes is the usual limit for one file name, so a temporary name formed by adding a
    // suffix to the output name would not fit at the longest length.
    for (std::size_t length : {239u, 250u, 255u}) {
        TempFolder t;
        t.write("s.asm", GOOD);
        // The four characters of '.bin' are taken off the run of 'o', so the whole name has
        // exactly the wanted length.
        std::string name = std::string(length - 4, 'o') + ".bin";
        asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "s.asm", name});
        ASSERT_EQ(run.status, 0) << length << " " << run.err;
        // The whole program is three bytes: A9 01 for 'lda #1' and 60 for 'rts'.
        EXPECT_EQ(t.read(name), std::string("\xA9\x01\x60", 3));
        run = runAsm6(t.path(), {"-q", "s.asm", name});  // and replacing it
        ASSERT_EQ(run.status, 0) << length << " " << run.err;
        // An exact list also shows that neither the first write nor the replacement left a
        // temporary file behind.
        EXPECT_EQ(namesIn(t), (std::vector<std::string>{name, "s.asm"}));
    }
}

#if !defined(_WIN32)
TEST(Asm6Files, AFifoIsWrittenIntoNotReplaced) {
    TempFolder t;
    t.write("s.asm", GOOD);
    fs::path fifo = t.path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // Opening a FIFO for writing normally waits until someone opens it for reading, so the reader
    // needs a thread of its own, started before the program runs.
    std::thread reader([&] { got = t.read("pipe"); });
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "s.asm", "pipe"});
    // The join must come before 'got' is looked at: until then the other thread may still be
    // writing to it.
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(got, std::string("\xA9\x01\x60", 3));
    // Renaming a finished file over the name would have left a regular file here.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(Asm6Files, ADeviceIsWrittenIntoNotReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    TempFolder t;
    t.write("s.asm", GOOD);
    fs::path device = t.path() / "null";  // a node of our own, like /dev/null
    // Major 1, minor 3 is the null device on Linux.
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    // The node is named twice, as the output and as the listing, so both ways of writing meet a
    // device.
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "s.asm", "null", "null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_EQ(namesIn(t), (std::vector<std::string>{"null", "s.asm"}));
}

TEST(Asm6Files, ThroughALinkTheFileIsReplacedAndTheLinkStays) {
    TempFolder t;
    t.write("s.asm", GOOD);
    t.write("real.bin", "old");
    fs::create_symlink("real.bin", t.path() / "out.bin");
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "s.asm", "out.bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Replacing the name as given would turn out.bin into a regular file and leave 'old' in
    // real.bin; the link has to be followed first.
    EXPECT_TRUE(fs::is_symlink(t.path() / "out.bin"));
    EXPECT_EQ(t.read("real.bin"), std::string("\xA9\x01\x60", 3));
}

// The main source named again by an INCLUDE, under another name or through a link, directly
// or from a file it includes, is known as the file being assembled.
TEST(Asm6Files, TheMainSourceUnderAnotherNameIsOneFile) {
    struct Row {
        std::string mainText, incText, message;
    };
    for (const Row& row : std::vector<Row>{
             {" include ./s.asm\n", "",
              "s.asm:1: error: include cycle: './s.asm' is already being assembled\n"},
             {" include link.asm\n", "",
              "s.asm:1: error: include cycle: 'link.asm' is already being assembled\n"},
             {" include inc.asm\n", " include sub/../s.asm\n",
              "inc.asm:1: error: include cycle: 'sub/../s.asm' is already being assembled\n"},
             {" include inc.asm\n include link.asm\n", " nop\n",
              "s.asm:2: error: include cycle: 'link.asm' is already being assembled\n"},
         }) {
        TempFolder t;
        t.write("s.asm", row.mainText);
        t.write("inc.asm", row.incText);
        // The system resolves 'sub/..' through a real folder, so without this one the name would
        // not lead to s.asm.
        fs::create_directory(t.path() / "sub");
        fs::create_symlink("s.asm", t.path() / "link.asm");
        asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "s.asm", "out.bin"});
        EXPECT_EQ(run.status, 1) << row.mainText;
        EXPECT_EQ(run.err, row.message) << row.mainText;
    }
}

// The new file takes the old one's permissions, whatever the umask gives a new file: those
// the umask would clear, and the usual ones.
TEST(Asm6Files, AReplacedOutputKeepsItsMode) {
    // With a umask of 022, a file created with 0666 ends up as 0644, so the 0666 row needs the
    // mode set explicitly. 0755 has execute bits that an ordinary new file lacks, and 0400 denies
    // its owner writing, yet the output must still be replaced.
    for (mode_t mode : {0600u, 0644u, 0666u, 0755u, 0400u}) {
        for (bool throughLink : {false, true}) {
            TempFolder t;
            t.write("s.asm", GOOD);
            t.write("real.bin", "old");
            // chmod is not subject to the umask, so the old file has exactly the mode of the row.
            ASSERT_EQ(::chmod((t.path() / "real.bin").c_str(), mode), 0);
            if (throughLink) fs::create_symlink("real.bin", t.path() / "out.bin");
            std::string output = throughLink ? "out.bin" : "real.bin";
            asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "s.asm", output});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(t.read("real.bin"), std::string("\xA9\x01\x60", 3));
            struct stat st;
            ASSERT_EQ(::stat((t.path() / "real.bin").c_str(), &st), 0);
            // The mask drops the file type bits from st_mode and keeps the permission bits with
            // set-user-ID, set-group-ID and sticky.
            EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode << " " << output;
        }
    }
}
#endif

// 'final' does not exist, so final.asm is read, and the output takes its name with '.bin'. When
// nothing is found, the error quotes the name as typed, without an added extension.
TEST(Asm6Files, SourceWithoutItsExtension) {
    TempFolder t;
    t.write("final.asm", GOOD);
    asm6_test::ProgramRun run = runAsm6(t.path(), {"final"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "final.bin: 3 bytes\n");
    EXPECT_EQ(t.read("final.bin"), std::string("\xA9\x01\x60", 3));
    run = runAsm6(t.path(), {"-q", "nothing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "nothing: error: cannot open 'nothing': no such file\n");
}

// The current folder first, then the including file's folder, then the one name that differs
// only in case.
TEST(Asm6Files, IncludeAndIncbinLookup) {
    struct Row {
        std::vector<std::pair<std::string, std::string>> files;
        std::string expected;
        std::string warnings;
    };
    for (const Row& row : std::vector<Row>{
             {{{"sub/a.asm", " include b.asm\n incbin c.bin\n"},
               {"b.asm", " db 1\n"},
               {"sub/b.asm", " db 2\n"},
               {"c.bin", "\x03"},
               {"sub/c.bin", "\x04"}},
              "\x01\x03",
              ""},
             {{{"sub/a.asm", " include b.asm\n incbin c.bin\n"},
               {"sub/b.asm", " db 2\n"},
               {"sub/c.bin", "\x04"}},
              "\x02\x04",
              ""},
             {{{"sub/a.asm", " include B.ASM\n incbin Inc/C.bin\n"},
               {"sub/b.asm", " db 2\n"},
               {"sub/inc/c.BIN", "\x04"}},
              "\x02\x04",
              "sub/a.asm:1: warning: 'B.ASM' not found; using 'sub/b.asm', whose name differs "
              "only in letter case\n"
              "sub/a.asm:2: warning: 'Inc/C.bin' not found; using 'sub/inc/c.BIN', whose name "
              "differs only in letter case\n"},
         }) {
        // Leftovers would change the result: a b.asm kept from the first row would win over
        // sub/b.asm in the second.
        TempFolder t;
        for (const auto& [name, text] : row.files) t.write(name, text);
        // The program runs in the top folder on a source in 'sub', which keeps the current folder
        // and the including file's folder apart. In the first row both hold the names, and 01 03
        // shows the current one winning over 02 04.
        asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "sub/a.asm", "out.bin"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(t.read("out.bin"), row.expected);
#if !defined(_WIN32)
        // Windows file systems usually ignore letter case, so 'B.ASM' opens directly there and no
        // warning is due; only the bytes are compared.
        EXPECT_EQ(run.err, row.warnings);
#endif
    }
}

// Both files match 'X.asm' when case is ignored. Picking one would make the output depend on the
// order of the directory, so the include fails as if neither were there.
TEST(Asm6Files, AmbiguousCaseIsNoMatch) {
#if !defined(_WIN32)
    TempFolder t;
    t.write("a.asm", " include X.asm\n");
    t.write("x.Asm", " db 1\n");
    t.write("x.aSm", " db 2\n");
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-q", "a.asm", "out.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "a.asm:1: error: cannot open 'X.asm': no such file\n");
#endif
}

TEST(Asm6Files, ListingsWithAndWithoutExpansions) {
    TempFolder t;
    t.write("s.asm", "macro two\n db 1\n db 2\nendm\n two\n rept 2\n nop\n endr\n");
    // With -l an expansion is folded into the line that causes it: 01 02 stands beside the macro
    // call and EA EA beside 'endr', where the repeat is complete.
    ASSERT_EQ(runAsm6(t.path(), {"-q", "-l", "s.asm"}).status, 0);
    EXPECT_EQ(t.read("s.lst"),
              "0000                              macro two\n"
              "0000                               db 1\n"
              "0000                               db 2\n"
              "0000                              endm\n"
              "0000  01 02                        two\n"
              "0002                               rept 2\n"
              "0002                               nop\n"
              "0002  EA EA                        endr\n");
    // With -L each expanded line follows with its own address and bytes, and the call and 'endr'
    // show none. This run writes over the s.lst of the first.
    ASSERT_EQ(runAsm6(t.path(), {"-q", "-L", "s.asm"}).status, 0);
    EXPECT_EQ(t.read("s.lst"),
              "0000                              macro two\n"
              "0000                               db 1\n"
              "0000                               db 2\n"
              "0000                              endm\n"
              "0000                               two\n"
              "0000  01                           db 1\n"
              "0001  02                           db 2\n"
              "0002                               rept 2\n"
              "0002                               nop\n"
              "0002                               endr\n"
              "0002  EA                           nop\n"
              "0003  EA                           nop\n");
}

TEST(Asm6Files, HelpListsEveryOption) {
    TempFolder t;
    asm6_test::ProgramRun run = runAsm6(t.path(), {"-?"});
    EXPECT_EQ(run.status, 0);
    // The spaces around '--' are needed: a bare '--' would already be found inside '--help'.
    for (const char* option :
         {"-q", "-l", "-L", "-d NAME", "-dNAME", "-?", "-h", "--help", "  --  "}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
