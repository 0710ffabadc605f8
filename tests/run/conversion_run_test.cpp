/*
 * Runs the whole of runConversion on a FakePlatform with files in memory, scripted keys and a
 * function in place of the assembler, then checks the screen, dialogs, files, handles and the
 * returned RunEnd. Tests set files, failures and answers first, run once and look at the result
 * afterwards. With all three questions answered, rows 1 and 2 are blank, 3 to 5 hold the answers,
 * 6 and 7 are blank, the message starts on row 8 and the pause stands on row 25. An earlier
 * refusal moves the message up.
 */
#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <map>

#include "fake_platform.h"
#include "image_builder.h"

namespace quillbrook {
namespace {

using testing::exitedWith;
using testing::FakePlatform;
using testing::HELLO_CODE;
using testing::makeImage;
using testing::notStarted;
using testing::PathFailures;

// This row and the version row include the typed answer, as they stand on the screen after Enter.
const std::string SOURCE_LINE = "Assembly File (example.asm): game.asm";
const std::string VERSION_LINE_1 = "Family Basic Version? (0 = v2.1 or less / 1 = v3.0): 1";
// Holds the prompt without its closing blank or an answer; the tests append " 0".
const std::string COMPRESSION_LINE_0 = "POKE Compression? (0 = '&Hxx' / 1 = '&xx'):";
const std::string PAUSE = "Press any key to continue";

// The rows above the pause, without trailing empty rows, and whether row 25 holds the pause.
std::vector<std::string> linesBeforePause(const FakePlatform& platform) {
    // Empty rows at the top are kept, so an index is still the row number less one. A size of 5
    // therefore means that nothing stands below the third answer.
    std::vector<std::string> lines;
    for (int r = 1; r <= 24; ++r) lines.push_back(platform.row(r));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A run whose assembler writes the given image and ends with status 0.
struct RunFixture {
    FakePlatform platform;
    // Starts as the early end, so a test that expects the pause cannot pass without a run having
    // set it.
    RunEnd end = RunEnd::EndedEarly;

    // The image is captured by value, so the action keeps its own copy for when the assembler is
    // started. An empty image still creates game.nes, with no bytes in it.
    explicit RunFixture(std::string image) {
        platform.files["game.asm"] = {"; source"};
        platform.programAction = [image](FakePlatform& p, const testing::StartedProgram&) {
            // Writes to game.nes whatever the arguments say. Tests with another source name need
            // their own action that takes the path from the arguments.
            p.files["game.nes"].bytes = image;
        };
        // The time must lie after the answers: a question would take an earlier key as typing, and
        // the pause throws away keys that were already waiting when it began.
        platform.pressKeyAt(1000, Key::character('x'));  // ends the pause
    }
    void run(const std::string& keys) {
        platform.feedText(keys);
        // With this off the fake does not end the run when the fed text is used up, so a test has
        // to feed every answer its path asks for.
        platform.endWhenInputDone = false;
        end = runConversion(platform);
    }
    // Looking up a missing file this way creates an empty one. An empty result therefore does not
    // prove that the file existed, and a check with count has to come before this call.
    const std::string& listing() { return platform.files["game.bas"].bytes; }
};

TEST(ConversionRunTest, StartsInItsFolderWithTitleAndTwoBlankLines) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // The answers are the source, version 1 for v3.0, and 0 for values written with &H.
    fixture.run("game.asm\n1\n0\n");
    EXPECT_TRUE(fixture.platform.enteredProgramFolder);
    EXPECT_EQ(fixture.platform.titles, std::vector<std::string>{"quillbrook.exe"});
    EXPECT_EQ(fixture.platform.row(1), "");
    EXPECT_EQ(fixture.platform.row(2), "");
    EXPECT_EQ(fixture.platform.row(3), SOURCE_LINE);
}

TEST(ConversionRunTest, SuccessWritesTheListingAndReports) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // A second copy to compare with afterwards, since the run must only read the image.
    const std::string image = makeImage(0x6000, 0x6006, HELLO_CODE);
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(fixture.end, RunEnd::AfterPause);
    EXPECT_EQ(
        linesBeforePause(fixture.platform),
        (std::vector<std::string>{"", "", SOURCE_LINE, VERSION_LINE_1, COMPRESSION_LINE_0 + " 0",
                                  "", "", "File created successfully!"}));
    EXPECT_EQ(fixture.platform.row(25), PAUSE);
    // The end address is not included: 6000 to 6006 gives six values. They are written without
    // leading zeros, so 01 becomes &H1 and 00 becomes &H0. Each line ends with carriage return and
    // line feed.
    EXPECT_EQ(fixture.listing(), "1 POKE &H6000,&HA9,&H1,&H8D,&H0,&H20,&H60\r\n2 CALL &H6000\r\n");
    EXPECT_EQ(fixture.platform.files["game.nes"].bytes, image);  // never written
    ASSERT_EQ(fixture.platform.started.size(), 1u);
    EXPECT_EQ(fixture.platform.started[0].program, "_asm6/asm6");
    EXPECT_EQ(fixture.platform.started[0].arguments,
              (std::vector<std::string>{"-q", "game.asm", "game.nes"}));
    EXPECT_TRUE(fixture.platform.dialogs.empty());
    EXPECT_TRUE(fixture.platform.windowClosed);
    // Both files were closed before the pause waited.
    for (int open : fixture.platform.handlesOpenAtWait) EXPECT_EQ(open, 0);
}

// One way for a run to be refused, with the answers that lead there. Keys after the refused answer
// stay unread, so a row may list more of them than the run takes.
struct RefusalRow {
    std::string name;
    std::string image;
    std::string keys;
    int answerLines;  // answer lines shown before the message
    std::string message;
    // Rows that leave this out get an assembler that ends with status 0, so their refusal comes
    // from the answers or the image.
    ProgramResult assembler = exitedWith(0);
};

TEST(ConversionRunTest, EachRefusalPrintsItsMessageBetweenBlankLines) {
    // The window from 6000 up to but not including 67BF holds 7BF hex, or 1983, bytes. It is run
    // with version 0.
    const std::string fullWindowOf21 = makeImage(0x6000, 0x67BF);
    // A whole image has 16 + 40960 = 40976 bytes, since 6000 to FFFF is A000 hex. Cutting it to
    // 40975 gives the A00F of the message. In the 1.0 row the point is refused as a key, so the
    // version read is 10.
    const RefusalRow rows[] = {
        {"missing source", "", "nothing.asm\n1\n0\n", 1, "Input file does not exist!"},
        {"empty answer", "", "\n1\n0\n", 1, "Input file does not exist!"},
        {"version 2", "", "game.asm\n2\n0\n", 2, "Invalid Family Basic value selected!"},
        {"version 255", "", "game.asm\n255\n0\n", 2, "Invalid Family Basic value selected!"},
        {"version 1.0 is 10", "", "game.asm\n1.0\n", 2, "Invalid Family Basic value selected!"},
        {"compression 2", "", "game.asm\n1\n2\n", 3, "Invalid compression value selected!"},
        {"assembler failed", "", "game.asm\n1\n0\n", 3,
         "Assembly failed! Check the source file and the assembler at _asm6/asm6.", exitedWith(1)},
        {"assembler missing", "", "game.asm\n1\n0\n", 3,
         "Assembly failed! Check the source file and the assembler at _asm6/asm6.", notStarted()},
        {"start above RAM", makeImage(0x8000, 0x8006), "game.asm\n1\n0\n", 3,
         "CALL address $8000 outside of RAM space! Adjust the BASE address to $6000."},
        {"empty image", std::string(), "game.asm\n1\n0\n", 3,
         "Image file is $0 bytes! It must hold $6000-$FFFF after a 16-byte header."},
        {"image one byte short", makeImage(0x6000, 0x6006).substr(0, 40975), "game.asm\n1\n0\n", 3,
         "Image file is $A00F bytes! It must hold $6000-$FFFF after a 16-byte header."},
        {"start below RAM", makeImage(0x5FFF, 0x6006), "game.asm\n1\n0\n", 3,
         "CALL address $5FFF outside of RAM space! Adjust the BASE address to $6000."},
        {"end beyond RAM", fullWindowOf21, "game.asm\n0\n0\n", 3,
         "Attempting to POKE data beyond available RAM boundary! Adjust the RESET vector "
         "address."},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.name);
        RunFixture fixture(row.image);
        fixture.platform.programResult = row.assembler;
        fixture.run(row.keys);
        EXPECT_EQ(fixture.end, RunEnd::AfterPause);
        std::vector<std::string> lines = linesBeforePause(fixture.platform);
        // Stops the test if the screen holds too few rows; the slice below would otherwise start
        // beyond the end of the list.
        ASSERT_GE(lines.size(), 2u + row.answerLines);
        // Skips the two blank rows at the top and the answers. What is left has to be two blank
        // rows and the message, with nothing below.
        std::vector<std::string> tail(lines.begin() + 2 + row.answerLines, lines.end());
        std::vector<std::string> expected = {"", ""};
        // A row holds 80 columns, so the RAM boundary message of 87 characters leaves its last 7
        // on the next row.
        if (row.message.size() > 80) {
            expected.push_back(row.message.substr(0, 80));
            expected.push_back(row.message.substr(80));
        } else {
            expected.push_back(row.message);
        }
        // Rows 1 to 24 up to the last one written: every row after the message is blank.
        EXPECT_EQ(tail, expected);
        EXPECT_EQ(fixture.platform.row(25), PAUSE);
    }
}

TEST(ConversionRunTest, FailedAssemblyShowsTheAssemblersFirstLinesUnderItsMessage) {
    const std::string message =
        "Assembly failed! Check the source file and the assembler at _asm6/asm6.";
    // Twelve short lines, of which the run should show the first eight. Both lists come from one
    // loop, so they stay in step.
    std::string twelve;
    std::vector<std::string> firstEight;
    for (int i = 1; i <= 12; ++i) {
        twelve += "e" + std::to_string(i) + "\n";
        if (i <= 8) firstEight.push_back("e" + std::to_string(i));
    }
    struct Row {
        std::string name;
        ProgramResult assembler;
        std::string errorOutput;
        std::vector<std::string> shown;  // the rows between the message and the blank lines
    };
    // The long line shows two rules at once. The UTF-8 bytes C3 A9 become the single code 82,
    // which leaves room for 79 of the 100 z's, and the rest is cut off instead of wrapping to
    // another row.
    const Row rows[] = {
        {"two errors",
         exitedWith(1),
         "game.asm:7: error: undefined symbol 'nowhere'\n"
         "game.asm:8: error: undefined symbol 'elsewhere'\n",
         {"game.asm:7: error: undefined symbol 'nowhere'",
          "game.asm:8: error: undefined symbol 'elsewhere'"}},
        {"nothing written", exitedWith(1), "", {}},
        {"not started", notStarted(), "", {}},
        {"twelve lines", exitedWith(2), twelve, firstEight},
        {"control codes are shown, not done",
         exitedWith(1),
         "x\a\b\ty\x0c\x1b[2J\n",
         {"x\a\b\ty\x0c\x1b[2J"}},
        {"UTF-8 and a long line",
         exitedWith(1),
         "\xC3\xA9" + std::string(100, 'z') + "\n",
         {"\x82" + std::string(79, 'z')}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunFixture fixture("");
        fixture.platform.programResult = row.assembler;
        // Set after the result above, because assigning the whole result would wipe the text
        // again.
        fixture.platform.programResult.errorOutput = row.errorOutput;
        fixture.run("game.asm\n1\n0\n");
        EXPECT_EQ(fixture.end, RunEnd::AfterPause);
        std::vector<std::string> expected = {
            "", "", SOURCE_LINE, VERSION_LINE_1, COMPRESSION_LINE_0 + " 0", "", "", message};
        // With no output the list stays as it is, so the message itself must then be the last row
        // above the pause.
        expected.insert(expected.end(), row.shown.begin(), row.shown.end());
        EXPECT_EQ(linesBeforePause(fixture.platform), expected);
        EXPECT_EQ(fixture.platform.row(25), PAUSE);
        EXPECT_TRUE(fixture.platform.sleeps.empty()) << "code 7 made no pause";
        // Counted and not read through listing(), which would create the file.
        EXPECT_EQ(fixture.platform.files.count("game.bas"), 0u);
    }
}

TEST(ConversionRunTest, OnlyAFailedAssemblyShowsWhatTheAssemblerWrote) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // The status stays 0 here. A warning alone must neither stop the conversion nor appear under
    // the success message.
    fixture.platform.programResult.errorOutput = "warning: something\n";
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(linesBeforePause(fixture.platform).back(), "File created successfully!");
}

TEST(ConversionRunTest, RefusalsBeforeTheAssemblerTouchNoFile) {
    // One refusal at each of the three questions. The last row uses version 0, which is valid, to
    // reach the compression question.
    for (const std::string keys : {"nothing.asm\n", "game.asm\n3\n", "game.asm\n0\n7\n"}) {
        SCOPED_TRACE(keys);
        RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
        fixture.run(keys);
        EXPECT_TRUE(fixture.platform.started.empty());
        // No image proves that the assembler's action did not run, since it would have written
        // one.
        EXPECT_EQ(fixture.platform.files.count("game.nes"), 0u);
        EXPECT_EQ(fixture.platform.files.count("game.bas"), 0u);
        EXPECT_EQ(fixture.platform.openHandles(), 0);
        EXPECT_TRUE(fixture.platform.dialogs.empty());
    }
}

TEST(ConversionRunTest, FolderAtTheSourcePathIsAMissingFile) {
    RunFixture fixture("");
    // The second field marks the entry as a folder. It exists, but it must be refused like a
    // missing file.
    fixture.platform.files["src"] = {"", true};
    fixture.run("src\n");
    // One answer on row 3 and two blank rows put the message on row 6.
    EXPECT_EQ(fixture.platform.row(6), "Input file does not exist!");
}

TEST(ConversionRunTest, FailedAssemblyLeavesAnOldImageAndListingAlone) {
    RunFixture fixture("");
    fixture.platform.programAction = nullptr;
    fixture.platform.programResult = exitedWith(1);
    // The old image is a valid one. A run that overlooked the failed status would convert it and
    // replace the old listing, which the checks below would show.
    fixture.platform.files["game.nes"] = {makeImage(0x6000, 0x6006, HELLO_CODE)};
    fixture.platform.files["game.bas"] = {"old listing"};
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(fixture.listing(), "old listing");
    EXPECT_EQ(fixture.platform.files["game.nes"].bytes, makeImage(0x6000, 0x6006, HELLO_CODE));
}

TEST(ConversionRunTest, WindowRefusalsKeepAnOldListing) {
    // The first image starts outside RAM and the second runs too far, from 6000 up to 7000. These
    // are the two refusals found by looking at the window.
    for (const std::string& image : {makeImage(0x8000, 0x8001), makeImage(0x6000, 0x7000)}) {
        for (const bool earlier : {true, false}) {
            RunFixture fixture(image);
            if (earlier) fixture.platform.files["game.bas"] = {"an earlier listing"};
            fixture.run("game.asm\n1\n0\n");
            // The listing is opened before the window is checked, but it is not emptied until the
            // check has passed. An old text therefore survives, and where there was no listing an
            // empty one is left behind. The count has to be taken before listing(), which would
            // create the entry.
            EXPECT_EQ(fixture.platform.files.count("game.bas"), 1u);
            EXPECT_EQ(fixture.listing(), earlier ? "an earlier listing" : "");
        }
    }
}

const std::string OVERWRITTEN = "Input file would be overwritten! Rename it to end in .asm.";
// The message of code 9. It takes the place of the usual one once a dialog has been answered with
// Yes.
const std::string WITH_ERRORS = "File created with errors! Check the listing.";

TEST(ConversionRunTest, SourceThatAnOutputWouldOverwriteIsRefusedAfterTheFirstAnswer) {
    struct Row {
        std::string source;
        // Names pairs of paths that lead to one file, so that a source can be in danger although
        // its name differs from the output's.
        std::map<std::string, std::string> sameFileAs;
    };
    // The outputs take the source's name with .nes and .bas, so the first two sources would be
    // their own output. In the other two an output path is a second name for game.asm.
    const Row rows[] = {
        {"game.nes", {}},
        {"game.bas", {}},
        {"game.asm", {{"game.nes", "game.asm"}}},  // a hard link
        {"game.asm", {{"game.bas", "game.asm"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
        fixture.platform.files[row.source] = {"; precious source"};
        fixture.platform.sameFileAs = row.sameFileAs;
        // Taken after the source has been put in place and before the run, so it holds exactly
        // what must still be there afterwards.
        const auto filesBefore = fixture.platform.files;
        // The answers 1 and 0 stay unread: the refusal follows the first question, which is why
        // one answer row is expected.
        fixture.run(row.source + "\n1\n0\n");
        EXPECT_EQ(fixture.end, RunEnd::AfterPause);
        EXPECT_EQ(linesBeforePause(fixture.platform),
                  (std::vector<std::string>{"", "", "Assembly File (example.asm): " + row.source,
                                            "", "", OVERWRITTEN}));
        EXPECT_EQ(fixture.platform.row(25), PAUSE);
        EXPECT_TRUE(fixture.platform.started.empty());
        EXPECT_TRUE(fixture.platform.dialogs.empty());
        EXPECT_EQ(fixture.platform.openHandles(), 0);
        // Compared before the loop, because the lookup by name in there would add a missing file
        // and hide a difference.
        EXPECT_EQ(fixture.platform.files.size(), filesBefore.size());
        for (const auto& [name, file] : filesBefore)
            EXPECT_EQ(fixture.platform.files[name].bytes, file.bytes) << name;
    }
}

TEST(ConversionRunTest, AnImageFromBeforeIsNeverConverted) {
    // The assembler ends with status 0 but leaves the old image as it was, or none at all.
    for (const bool oldImage : {true, false}) {
        SCOPED_TRACE(oldImage);
        // With no action the assembler reports success without writing anything, so its status
        // alone cannot show that the image is new.
        RunFixture fixture("");
        fixture.platform.programAction = nullptr;
        // A valid image, so that converting it would succeed and replace the old listing. The run
        // has to notice that the file has not changed.
        if (oldImage) fixture.platform.files["game.nes"] = {makeImage(0x6000, 0x6006, HELLO_CODE)};
        fixture.platform.files["game.bas"] = {"old listing"};
        fixture.run("game.asm\n1\n0\n");
        EXPECT_EQ(fixture.platform.row(8),
                  "Assembly failed! Check the source file and the assembler at _asm6/asm6.");
        EXPECT_EQ(fixture.listing(), "old listing");
        // Where no image existed, the run must not leave one behind by opening the path.
        EXPECT_EQ(fixture.platform.files.count("game.nes"), oldImage ? 1u : 0u);
        EXPECT_TRUE(fixture.platform.dialogs.empty());
    }
}

TEST(ConversionRunTest, EndRequestWhileTheAssemblerRunsEndsWithoutTouchingAFile) {
    RunFixture fixture("");
    fixture.platform.files["game.nes"] = {"old image"};
    fixture.platform.files["game.bas"] = {"old listing"};
    // The end request comes while the assembler is running, after all three answers have been
    // taken.
    fixture.platform.programAction = [](FakePlatform& p, const testing::StartedProgram&) {
        p.requestEndAt(0);
    };
    fixture.platform.programResult = exitedWith(143);
    // The result says that the assembler was stopped. Its status is not 0 either, yet the run must
    // end quietly and not print the failed assembly message.
    fixture.platform.programResult.stopped = true;
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(fixture.end, RunEnd::EndedEarly);
    EXPECT_EQ(fixture.platform.files["game.nes"].bytes, "old image");
    EXPECT_EQ(fixture.listing(), "old listing");
    // Two blank rows and three answers.
    EXPECT_EQ(linesBeforePause(fixture.platform).size(), 5u);  // nothing after the answers
    EXPECT_NE(fixture.platform.row(25), PAUSE);
    EXPECT_TRUE(fixture.platform.windowClosed);
    EXPECT_EQ(fixture.platform.openHandles(), 0);
}

TEST(ConversionRunTest, ListingHeldByAnotherRunIsPermissionDenied) {
    for (const DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Yes}) {
        RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
        fixture.platform.files["game.bas"] = {"the other run's listing"};
        // The file exists and can be seen, but another run holds it. Opening it gives the same
        // error 70 as a file that is read-only.
        fixture.platform.lockedElsewhere = {"game.bas"};
        // Sets the answer to the first dialog. Dialogs after that count as Yes, which lets the Yes
        // run go on to its message.
        fixture.platform.dialogAnswers = {answer};
        fixture.run("game.asm\n1\n0\n");
        // Asks for at least one dialog and not exactly one, since Yes lets later requests on the
        // unopened listing fail with dialogs of their own.
        ASSERT_FALSE(fixture.platform.dialogs.empty());
        EXPECT_EQ(fixture.platform.dialogs[0].caption, "Unhandled Error #70");
        EXPECT_EQ(fixture.platform.dialogs[0].text,
                  "Line: 141 (in main module)\nPermission denied\nContinue?");
        EXPECT_EQ(fixture.listing(), "the other run's listing");
        if (answer == DialogAnswer::Yes) {
            EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
        } else {
            EXPECT_EQ(fixture.end, RunEnd::EndedEarly);
        }
    }
}

TEST(ConversionRunTest, SourceThatLooksLikeAnOptionReachesTheAssemblerAsAPath) {
    RunFixture fixture("");
    fixture.platform.files["--help"] = {"; source"};
    fixture.platform.programAction = [](FakePlatform& p, const testing::StartedProgram& s) {
        // The fake stores its files under plain names, so the two characters "./" are cut from the
        // path before the image is stored.
        p.files[s.arguments[2].substr(2)].bytes = makeImage(0x6000, 0x6006, HELLO_CODE);
    };
    fixture.run("--help\n1\n0\n");
    ASSERT_EQ(fixture.platform.started.size(), 1u);
    // The leading "./" keeps a name that begins with dashes from being read as an option. The name
    // has no ending to replace, so .nes is simply added.
    EXPECT_EQ(fixture.platform.started[0].arguments,
              (std::vector<std::string>{"-q", "./--help", "./--help.nes"}));
    EXPECT_EQ(fixture.platform.row(8), "File created successfully!");
    EXPECT_EQ(fixture.platform.files["--help.bas"].bytes,
              "1 POKE &H6000,&HA9,&H1,&H8D,&H0,&H20,&H60\r\n2 CALL &H6000\r\n");
}

TEST(ConversionRunTest, TooLongListingIsRefusedAndStaysOnDisk) {
    // 370 values of two digits with v2.1 and "&H" make 1985 bytes.
    std::vector<std::uint8_t> code(370, 0xAB);
    // The limit is 7BE hex, or 1982, bytes, so 1985 is three too many. The window itself is
    // accepted, so the refusal comes from the length of the finished listing.
    RunFixture fixture(makeImage(0x6000, 0x6000 + 370, code));
    fixture.run("game.asm\n0\n0\n");
    // The size is checked after the lines have been written, so the refused listing is complete
    // and is left where it is.
    EXPECT_EQ(fixture.listing().size(), 1985u);
    EXPECT_EQ(fixture.platform.row(8), "Output file is $7C1 bytes! It must be $7BE bytes or less.");
    EXPECT_EQ(fixture.platform.row(25), PAUSE);
}

TEST(ConversionRunTest, PathWithBlanksReachesTheAssemblerAsOneArgument) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    fixture.platform.files["my game; rm -rf.asm"] = {"src"};
    // The image has to go where the third argument says, because the fixture's own action would
    // write game.nes.
    fixture.platform.programAction = [](FakePlatform& p, const testing::StartedProgram& s) {
        p.files[s.arguments[2]].bytes = makeImage(0x6000, 0x6006, HELLO_CODE);
    };
    fixture.run("my game; rm -rf.asm\n1\n1\n");
    ASSERT_EQ(fixture.platform.started.size(), 1u);
    // The blanks and the semicolon arrive inside single arguments, so the name is neither split
    // nor read as a command.
    EXPECT_EQ(fixture.platform.started[0].arguments,
              (std::vector<std::string>{"-q", "my game; rm -rf.asm", "my game; rm -rf.nes"}));
    // Compression 1 leaves out the H, in the addresses as well as in the values.
    EXPECT_EQ(fixture.platform.files["my game; rm -rf.bas"].bytes,
              "1 POKE &6000,&A9,&1,&8D,&0,&20,&60\r\n2 CALL &6000\r\n");
}

// --- Failures the run does not test for ---

std::vector<std::string> captions(const FakePlatform& platform) {
    // Keeps the order in which the dialogs were shown, so one comparison checks which errors came
    // up, how many there were and in what order.
    std::vector<std::string> result;
    for (const auto& dialog : platform.dialogs) result.push_back(dialog.caption);
    return result;
}

TEST(ConversionRunTest, ReadOnlyListingAnsweredNoEndsAtOnce) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // The third field makes the file read-only; the second says that it is not a folder.
    fixture.platform.files["game.bas"] = {"keep me", false, true};
    fixture.platform.dialogAnswers = {DialogAnswer::No};
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(fixture.end, RunEnd::EndedEarly);
    ASSERT_EQ(captions(fixture.platform), std::vector<std::string>{"Unhandled Error #70"});
    EXPECT_EQ(fixture.platform.dialogs[0].text,
              "Line: 141 (in main module)\nPermission denied\nContinue?");
    EXPECT_EQ(fixture.platform.dialogs[0].kind, DialogKind::YesNo);
    EXPECT_EQ(fixture.listing(), "keep me");
    // No ends the run on the spot, without a message and without the pause.
    EXPECT_NE(fixture.platform.row(25), PAUSE);
    EXPECT_EQ(linesBeforePause(fixture.platform).size(), 5u);  // nothing after the answers
    // The image was already open when the listing failed, so the early end has to close it as
    // well.
    EXPECT_EQ(fixture.platform.openHandles(), 0);
    EXPECT_TRUE(fixture.platform.windowClosed);
}

TEST(ConversionRunTest, ReadOnlyListingAnsweredYesFailsEachLaterRequestWith52) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    fixture.platform.files["game.bas"] = {"keep me", false, true};
    // No dialog answers are set, so every dialog counts as Yes. The listing stays unopened, and
    // each later use of it brings error 52.
    fixture.run("game.asm\n1\n0\n");
    // The POKE line, the CALL line and the size check; the end is code 9, with no figure to
    // measure.
    EXPECT_EQ(captions(fixture.platform),
              (std::vector<std::string>{"Unhandled Error #70", "Unhandled Error #52",
                                        "Unhandled Error #52", "Unhandled Error #52"}));
    EXPECT_EQ(fixture.listing(), "keep me");
    EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
    EXPECT_EQ(fixture.platform.row(25), PAUSE);
}

TEST(ConversionRunTest, ImageThatCannotBeOpenedLendsItsNumberToTheListing) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // The failed open gives error 76 and the run goes on. The four errors 54 that follow are the
    // four vector bytes, one dialog for each.
    fixture.platform.failures["game.nes"].open = FileCause::PathNotFound;
    fixture.run("game.asm\n1\n0\n");
    // Each vector read now reaches the listing, opened for writing only.
    EXPECT_EQ(captions(fixture.platform),
              (std::vector<std::string>{"Unhandled Error #76", "Unhandled Error #54",
                                        "Unhandled Error #54", "Unhandled Error #54",
                                        "Unhandled Error #54"}));
    EXPECT_EQ(fixture.platform.dialogs[0].text,
              "Line: 140 (in main module)\nPath not found\nContinue?");
    // Code 5 on vectors that were never read: code 9 takes its place.
    EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
    EXPECT_EQ(fixture.listing(), "");
}

TEST(ConversionRunTest, FailedCodeReadRepeatsTheLastByteRead) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // The vector reads (4) succeed; the code is read ahead in one read, which fails for each
    // of the six bytes: each repeats the RESET vector's low byte, the last byte read.
    fixture.platform.failures["game.nes"].read = FileCause::Other;
    // Lets the four vector reads through, so the addresses are right and the failure falls on the
    // code.
    fixture.platform.failures["game.nes"].readsBeforeFailure = 4;
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(captions(fixture.platform).size(), 6u);
    EXPECT_EQ(fixture.platform.dialogs[0].text,
              "Line: 150 (in main module)\nPath/File access error\nContinue?");
    // The start address is 6000, whose low byte is 00, so the six values are &H0. The CALL line is
    // correct because it comes from the vectors.
    EXPECT_EQ(fixture.listing(), "1 POKE &H6000,&H0,&H0,&H0,&H0,&H0,&H0\r\n2 CALL &H6000\r\n");
    EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
}

TEST(ConversionRunTest, FailedWriteLeavesItsLineOutAndGoesOn) {
    for (auto [cause, number] :
         {std::pair{FileCause::Other, 75}, std::pair{FileCause::AccessDenied, 70}}) {
        RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
        // Every write fails, so the POKE line and the CALL line bring one dialog each and the file
        // stays empty. The run still reaches its end after both.
        fixture.platform.failures["game.bas"].write = cause;
        fixture.run("game.asm\n1\n0\n");
        const std::string caption = "Unhandled Error #" + std::to_string(number);
        EXPECT_EQ(captions(fixture.platform), (std::vector<std::string>{caption, caption}));
        EXPECT_EQ(fixture.listing(), "");
        EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
    }
}

TEST(ConversionRunTest, UnmeasurableListingCountsAsTooLong) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    fixture.platform.failures["game.bas"].size = FileCause::Other;
    fixture.run("game.asm\n1\n0\n");
    // One dialog shows that the length was asked for once. Code 9 needs no figure, so the message
    // does not measure again.
    EXPECT_EQ(captions(fixture.platform), std::vector<std::string>{"Unhandled Error #54"});
    EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
}

TEST(ConversionRunTest, YesInAnyDialogEndsWithCode9InPlaceOfTheUsualEnd) {
    struct Row {
        std::string name;
        std::string image;
        std::string keys;
        std::string failingPath;
        PathFailures failures;
        // Run first without the failure, this message proves that the row really leads to the end
        // it is named after.
        std::string endWithoutDialog;  // the message of the same run without the failure
    };
    PathFailures writes;
    writes.write = FileCause::Other;
    // Fails the step that empties the listing before it is written. The run still writes its
    // lines, but it may no longer report plain success.
    PathFailures cut;
    cut.truncate = FileCause::Other;
    PathFailures listingOpen;
    listingOpen.open = FileCause::AccessDenied;
    PathFailures codeRead;
    codeRead.read = FileCause::Other;
    // As above, four reads give the vectors, so the window is known before the code fails to load.
    codeRead.readsBeforeFailure = 4;
    const std::vector<std::uint8_t> tooMuch(370, 0xAB);
    const Row rows[] = {
        {"success", makeImage(0x6000, 0x6006, HELLO_CODE), "game.asm\n1\n0\n", "game.bas", writes,
         "File created successfully!"},
        {"failed cut", makeImage(0x6000, 0x6006, HELLO_CODE), "game.asm\n1\n0\n", "game.bas", cut,
         "File created successfully!"},
        {"code 5", makeImage(0x8000, 0x8006), "game.asm\n1\n0\n", "game.bas", listingOpen,
         "CALL address $8000 outside of RAM space! Adjust the BASE address to $6000."},
        {"code 7", makeImage(0x6000, 0x7000), "game.asm\n1\n0\n", "game.bas", listingOpen,
         "Attempting to POKE data beyond available RAM boundary! Adjust the RESET vector "
         "address."},
        {"code 4", makeImage(0x6000, 0x6000 + 370, tooMuch), "game.asm\n0\n0\n", "game.nes",
         codeRead, "Output file is $7C1 bytes! It must be $7BE bytes or less."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row runs twice with the same image and keys. The first run shows the usual end, the
        // second adds the failure and must show code 9 in its place.
        for (const bool failing : {false, true}) {
            RunFixture fixture(row.image);
            if (failing) fixture.platform.failures[row.failingPath] = row.failures;
            fixture.run(row.keys);
            EXPECT_EQ(fixture.end, RunEnd::AfterPause);
            EXPECT_EQ(fixture.platform.dialogs.empty(), !failing);
            // Row 8 holds 80 columns, so the longer RAM boundary message is compared by its first
            // 80 characters.
            EXPECT_EQ(fixture.platform.row(8),
                      failing ? WITH_ERRORS : row.endWithoutDialog.substr(0, 80));
            EXPECT_EQ(fixture.platform.row(25), PAUSE);
            if (failing) {
                // The eighth row is the message, so nothing of the replaced message may follow it.
                EXPECT_EQ(linesBeforePause(fixture.platform).size(), 8u);
            }
        }
    }
}

TEST(ConversionRunTest, FailedMeasurementForTheCode4MessageEndsWithCode9) {
    std::vector<std::uint8_t> code(370, 0xAB);
    RunFixture fixture(makeImage(0x6000, 0x6000 + 370, code));
    fixture.platform.failures["game.bas"].size = FileCause::Other;
    // The first measurement gives 1985 and leads to the refusal. The second, for the figure in the
    // message, fails with error 54, so a message without a true figure gives way to code 9.
    fixture.platform.failures["game.bas"].sizesBeforeFailure = 1;  // the size check measures
    fixture.run("game.asm\n0\n0\n");
    EXPECT_EQ(captions(fixture.platform), std::vector<std::string>{"Unhandled Error #54"});
    EXPECT_EQ(fixture.platform.dialogs[0].text,
              "Line: 181 (in main module)\nBad file mode\nContinue?");
    EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
    // The lines were written before either measurement, so the listing is whole.
    EXPECT_EQ(fixture.listing().size(), 1985u);
}

TEST(ConversionRunTest, FailedImageMeasurementLetPassEndsWithCode9) {
    // Without its length the image's size check refuses, but with a figure nobody measured.
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // This time the image is the file without a length. The run is refused before it writes a
    // line, so the listing checked below is empty.
    fixture.platform.failures["game.nes"].size = FileCause::Other;
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(captions(fixture.platform), std::vector<std::string>{"Unhandled Error #54"});
    EXPECT_EQ(fixture.platform.row(8), WITH_ERRORS);
    EXPECT_EQ(fixture.listing(), "");
}

TEST(ConversionRunTest, NoInTheDialogOfTheSizeCheckEndsWithoutMessage) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    fixture.platform.failures["game.bas"].size = FileCause::Other;
    fixture.platform.dialogAnswers = {DialogAnswer::No};
    fixture.run("game.asm\n1\n0\n");
    EXPECT_EQ(fixture.end, RunEnd::EndedEarly);
    // The five rows are the two blank ones and the answers. No stops the run before the message,
    // although the conversion itself was finished.
    EXPECT_EQ(linesBeforePause(fixture.platform).size(), 5u);
    // The listing is complete anyway: every line went to the file at once.
    EXPECT_EQ(fixture.listing().size(), 58u);
}

// --- Ending by the window ---

TEST(ConversionRunTest, EndRequestWhileAPromptWaitsEndsAtOnce) {
    // The first three rows leave three, two and one questions unanswered. The last answers them
    // all and must reach the pause.
    const std::pair<std::string, bool> rows[] = {
        {"", false}, {"game.asm\n", false}, {"game.asm\n1\n", false}, {"game.asm\n1\n0\n", true}};
    for (const auto& [keys, reachesPause] : rows) {
        SCOPED_TRACE(keys);
        RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
        // The fixture's run() is not used because it switches off the end at the last key, which
        // is what this test is about.
        fixture.platform.feedText(keys);
        fixture.platform.endWhenInputDone = true;
        fixture.end = runConversion(fixture.platform);
        // With all three answers given, the run converts and a key ends the pause.
        EXPECT_EQ(fixture.end, reachesPause ? RunEnd::AfterPause : RunEnd::EndedEarly);
        EXPECT_TRUE(fixture.platform.windowClosed);
        EXPECT_EQ(fixture.platform.openHandles(), 0);
        EXPECT_EQ(fixture.platform.row(25) == PAUSE, reachesPause);
    }
}

TEST(ConversionRunTest, EndOfInputAfterTheLastAnswerStillConverts) {
    // Built without the fixture, which would set a key for the pause. Here the input runs out
    // while the pause waits.
    FakePlatform platform;
    platform.files["game.asm"] = {"; source"};
    platform.programAction = [](FakePlatform& p, const testing::StartedProgram&) {
        p.files["game.nes"].bytes = makeImage(0x6000, 0x6006, HELLO_CODE);
    };
    platform.feedText("game.asm\n1\n0\n");
    // The early end speaks of the pause and not of the conversion: the listing is written and
    // reported all the same.
    EXPECT_EQ(runConversion(platform), RunEnd::EndedEarly);  // in the pause
    EXPECT_EQ(platform.row(8), "File created successfully!");
    EXPECT_EQ(platform.row(25), PAUSE);
    EXPECT_EQ(platform.files["game.bas"].bytes.size(), 58u);
}

TEST(ConversionRunTest, AnswersTypedAheadAreTaken) {
    RunFixture fixture(makeImage(0x6000, 0x6006, HELLO_CODE));
    // These are 13 keys, which stays within the 15 that the queue holds, so none is lost before
    // the first question reads them.
    fixture.platform.pressText("game.asm\r1\r0\r");
    fixture.platform.endWhenInputDone = false;
    // Called directly, because run() would feed more text. The fixture's key at 1000 still ends
    // the pause.
    EXPECT_EQ(runConversion(fixture.platform), RunEnd::AfterPause);
    EXPECT_EQ(fixture.platform.row(8), "File created successfully!");
}

}  // namespace
}  // namespace quillbrook
