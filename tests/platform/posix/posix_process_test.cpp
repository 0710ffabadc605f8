/*
 * Checks how programs are run without a shell or a visible window, and the small path helpers
 * beside that. The fixture makes a temporary folder the current directory and puts a recorder
 * script where the assembler belongs. A test calls runProgramHidden, then reads the files the
 * script left in its own folder and compares them with what was passed. Other tests put their own
 * scripts there to produce error output, hang, or show their signal state. The current directory
 * and signal actions belong to the whole process, so the tests put them back.
 */
#include "platform/posix/posix_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace quillbrook {
namespace {

// Records its arguments (each ended by NUL), its folder and its standard streams beside itself,
// and exits with the status written in the file "status" there ("kill": killed by SIGKILL).
constexpr const char* RECORDER_SCRIPT = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\0' "$@" > "$dir/args"
pwd > "$dir/cwd"
fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)
printf '%s\n' "$fds" > "$dir/fds"
status=$(cat "$dir/status")
if [ "$status" = kill ]; then kill -9 $$; fi
exit "$status"
)";

// Runs each test in a fresh folder that is the current directory, with the recorder installed
// as _asm6/asm6, where the program expects its assembler.
class RunProgramHidden : public testing::Test {
  protected:
    // The old directory is noted before the change, and the change comes before the relative paths
    // below, which would otherwise end up in the directory of the test run.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        std::filesystem::create_directory("_asm6");
        installRecorder("_asm6/asm6");
    }
    // Runs before folder_ is destroyed, so the process has left the temporary folder by then.
    void TearDown() override { std::filesystem::current_path(previous_); }

    // Makes the script executable and gives it status "0", so it succeeds unless a test calls
    // setStatus afterwards.
    static void installRecorder(const std::string& path) {
        writeTextFile(path, RECORDER_SCRIPT);
        ::chmod(path.c_str(), 0755);
        setStatus(path, "0");
    }
    // The file goes beside the program because the script looks for it in the folder of its own
    // path, not in the current directory.
    static void setStatus(const std::string& program, const std::string& status) {
        writeTextFile((std::filesystem::path(program).parent_path() / "status").string(), status);
    }
    // Splits at the NUL that ends each argument, so empty arguments and line breaks survive: "-q",
    // NUL, NUL gives "-q" and "". A run without arguments reads back as one empty string, because
    // printf applies its format once even then.
    static std::vector<std::string> recordedArguments(const std::string& folder = "_asm6") {
        const std::string bytes = readTextFile(folder + "/args");
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos;
             start = end + 1) {
            arguments.push_back(bytes.substr(start, end - start));
        }
        return arguments;
    }

    TempFolder folder_;
    std::filesystem::path previous_;
};

// The arguments are full of shell syntax. If a shell saw them on the way, quotes and blanks would
// change, patterns would expand and the touch commands would create files.
TEST_F(RunProgramHidden, EveryArgumentArrivesAsItIs) {
    const std::vector<std::string> arguments = {
        "-q",
        "my game.asm",
        "  blanks  around  ",
        "",
        "a;touch pwned1",
        "a & touch pwned2",
        "$(touch pwned3)",
        "`touch pwned4`",
        "a | touch pwned5",
        "> pwned6",
        "'single' \"double\" \\back",
        "*",
        "~",
        "$HOME ${PATH}",
        "-",
        "--",
    };
    const ProgramResult result = runProgramHidden("_asm6/asm6", arguments);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(recordedArguments(), arguments);
    // Looks in the current directory and in the program's folder, the two places where such a
    // command would most likely have run.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(std::filesystem::exists("pwned" + std::to_string(i))) << i;
        EXPECT_FALSE(std::filesystem::exists("_asm6/pwned" + std::to_string(i))) << i;
    }
}

// The folder is created under its UTF-8 name but passed with the one-byte code 0x82, so the run
// works only if the program path is converted like the arguments.
TEST_F(RunProgramHidden, ArgumentsAndProgramPathReachTheSystemAsUtf8) {
    std::filesystem::create_directory("my tools \u00E9");
    installRecorder("my tools \u00E9/asm6");
    const ProgramResult result =
        runProgramHidden("my tools \x82/asm6", {"-q", "caf\x82.asm", "\x01"});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(recordedArguments("my tools \u00E9"),
              (std::vector<std::string>{"-q", "caf\u00E9.asm", "\u263A"}));
}

TEST_F(RunProgramHidden, ExitStatus) {
    // A program ended by a signal reports 128 plus the signal number, as shells do: SIGKILL is 9,
    // which makes 137.
    const std::vector<std::pair<std::string, int>> rows = {
        {"0", 0}, {"1", 1}, {"3", 3}, {"255", 255}, {"kill", 128 + 9}};
    for (const auto& [status, expected] : rows) {
        setStatus("_asm6/asm6", status);
        const ProgramResult result = runProgramHidden("_asm6/asm6", {"-q"});
        EXPECT_TRUE(result.started) << status;
        EXPECT_EQ(result.exitStatus, expected) << status;
    }
}

TEST_F(RunProgramHidden, HiddenInTheCurrentDirectory) {
    ASSERT_TRUE(runProgramHidden("_asm6/asm6", {}).started);
    EXPECT_EQ(readTextFile("_asm6/cwd"), std::filesystem::current_path().string() + "\n");
    // Standard error is the pipe the run reads.
    const std::string fds = readTextFile("_asm6/fds");
    // Each "/dev/null" with its line break takes 10 characters, so the first 20 cover standard
    // input and output, and standard error begins at 20.
    EXPECT_EQ(fds.substr(0, 20), "/dev/null\n/dev/null\n") << fds;
    EXPECT_EQ(fds.substr(20, 5), "pipe:") << fds;
}

// Two duties meet here: keep the first ERROR_OUTPUT_KEPT bytes, and go on reading after that so
// the program can finish. The exit statuses 1 and 3 must not count as a failed start.
TEST_F(RunProgramHidden, KeepsTheFirstBytesOfStandardErrorAndDrainsTheRest) {
    struct Row {
        const char* script;
        std::string expected;
    };
    const Row rows[] = {
        {"#!/bin/sh\nprintf 'a.asm:7: error: x\\n' >&2\nexit 1\n", "a.asm:7: error: x\n"},
        {"#!/bin/sh\nexit 0\n", ""},
        // 200 KiB: far more than a pipe holds, so a program that is not drained would block.
        {"#!/bin/sh\nhead -c 204800 /dev/zero | tr '\\0' e >&2\nexit 3\n",
         std::string(ERROR_OUTPUT_KEPT, 'e')},
    };
    for (const Row& row : rows) {
        writeTextFile("_asm6/talk", row.script);
        std::filesystem::permissions("_asm6/talk", std::filesystem::perms::owner_all);
        const ProgramResult result = runProgramHidden("_asm6/talk", {});
        ASSERT_TRUE(result.started) << row.script;
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(result.errorOutput, row.expected) << row.script;
    }
}

// The third argument of runProgramHidden is asked repeatedly while the program runs, and a true
// answer has to stop it.
TEST_F(RunProgramHidden, AnEndRequestStopsTheProgram) {
    struct Row {
        const char* name;
        const char* script;
    };
    // In the first script exec puts sleep in the place of the shell, so the signal reaches sleep
    // itself. The second loops for good and ignores SIGTERM, so it takes a signal that cannot be
    // ignored.
    const Row rows[] = {
        {"ends on SIGTERM", "#!/bin/sh\nexec sleep 30\n"},
        {"ignores SIGTERM", "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.05; done\n"},
    };
    for (const Row& row : rows) {
        writeTextFile("_asm6/hang", row.script);
        std::filesystem::permissions("_asm6/hang", std::filesystem::perms::owner_all);
        // Answers false three times and true from the fourth call on, so the program is already
        // running when the end is requested.
        int asked = 0;
        const ProgramResult result =
            runProgramHidden("_asm6/hang", {}, [&asked] { return ++asked > 3; });
        EXPECT_TRUE(result.started) << row.name;
        EXPECT_TRUE(result.stopped) << row.name;
        EXPECT_NE(result.exitStatus, 0) << row.name;
    }
}

// Does nothing, but makes a signal count as handled. On exec a handled signal falls back to its
// default, while an ignored one stays ignored, so both cases need a test.
void noteSignal(int) {}

// The program starts with an empty signal mask and the signals the run changes (or that a
// launcher may have ignored) at their defaults, whatever the run's own state; another ignored
// signal stays ignored.
TEST_F(RunProgramHidden, ProgramStartsWithDefaultSignals) {
    // exec puts grep in the place of the shell, so the status it reads is that of the very process
    // that was started.
    writeTextFile("_asm6/signals",
                  "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign)' /proc/self/status > _asm6/seen\n");
    std::filesystem::permissions("_asm6/signals", std::filesystem::perms::owner_all);
    const int changed[] = {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD, SIGHUP, SIGUSR1};
    struct sigaction saved[std::size(changed)];
    for (std::size_t i = 0; i < std::size(changed); ++i) {
        struct sigaction action {};
        // SIGINT and SIGHUP get the handler, the four others are ignored. Of those, SIGQUIT,
        // SIGPIPE and SIGCHLD have to be reset for the program, and SIGUSR1 has to stay ignored.
        action.sa_handler = changed[i] == SIGINT || changed[i] == SIGHUP ? noteSignal : SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(changed[i], &action, &saved[i]);
    }
    // A signal mask passes through fork and exec, so without a reset these three signals would
    // show up in SigBlk.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    for (int signal : {SIGTERM, SIGUSR2, SIGWINCH}) sigaddset(&blocked, signal);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    // The mask and the actions are put back before the first assertion, because a failed ASSERT
    // leaves the test at once and would leave them changed for later tests.
    const ProgramResult result = runProgramHidden("_asm6/signals", {});
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (std::size_t i = 0; i < std::size(changed); ++i)
        ::sigaction(changed[i], &saved[i], nullptr);

    ASSERT_TRUE(result.started);
    // grep gives 0 when it found a line, so this also tells that the status file could be read.
    EXPECT_EQ(result.exitStatus, 0);
    // SIGUSR1 (10) alone is ignored: bit 9.
    EXPECT_EQ(readTextFile("_asm6/seen"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000200\n");
}

TEST_F(RunProgramHidden, ProgramsThatCannotStart) {
    writeTextFile("_asm6/plain", "#!/bin/sh\nexit 0\n");  // not executable
    std::filesystem::create_directory("_asm6/folder");
    // "true" and "sh" are usually found through PATH. Here they must fail, which shows that a bare
    // name means a file in the current directory and is not searched for.
    for (const char* program :
         {"_asm6/missing", "_asm6/plain", "_asm6/folder", "nowhere/asm6", "", "true", "sh"}) {
        EXPECT_FALSE(runProgramHidden(program, {"-q"}).started) << program;
    }
}

TEST(ProgramFolder, IsTheFolderOfTheTestProgram) {
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(
        folder + "/" + std::filesystem::read_symlink("/proc/self/exe").filename().string()));
    // Moves to "/" first, so that enterProgramFolder has to change the directory itself. The
    // checks are EXPECTs, so the old directory comes back even if one fails.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path("/");
    EXPECT_TRUE(enterProgramFolder());
    EXPECT_EQ(std::filesystem::current_path().string(), folder);
    std::filesystem::current_path(previous);
}

TEST(FileExists, EntriesOfEachKind) {
    TempFolder folder;
    writeTextFile(folder / "game.asm", "");
    writeTextFile(folder / "caf\u00E9.asm", "");
    std::filesystem::create_directory(folder / "folder.asm");
    std::filesystem::create_symlink(folder / "game.asm", folder / "link.asm");
    std::filesystem::create_symlink(folder / "gone.asm", folder / "dangling.asm");
    ::mkfifo((folder / "fifo.asm").c_str(), 0644);
    // Links count as what they lead to, so a dangling one does not exist. Folders do not count,
    // but a FIFO does. Names must match exactly, in case and trailing blanks too, and code 0x82
    // stands for the e-acute of the file created above.
    const std::vector<std::pair<std::string, bool>> rows = {
        {folder / "game.asm", true},
        {folder / "caf\x82.asm", true},
        {folder / "folder.asm", false},
        {folder / "link.asm", true},
        {folder / "dangling.asm", false},
        {folder / "fifo.asm", true},
        {folder / "missing.asm", false},
        {folder / "game.asm/x", false},
        {folder / "Game.asm", false},
        {folder / "game.asm ", false},
        {"", false},
        {"/", false},
        {folder.path().string(), false},
    };
    for (const auto& [path, exists] : rows) EXPECT_EQ(fileExists(path), exists) << path;
}

}  // namespace
}  // namespace quillbrook
