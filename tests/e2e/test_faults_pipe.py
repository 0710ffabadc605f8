"""Faults through pipes, one table per kind: outputs that would overwrite the source, images
the assembler did not make, assemblers that fail, crash or never end, a listing that another
run holds, a disk that fills while the listing is written, end signals wherever the run waits,
and pastes of 10,000 characters. After every run the source and every other file of its folder
are as they were, byte for byte, apart from the image and the listing."""

import fcntl
import itertools
import os
import resource
import signal
import subprocess
import time

from e2e_support import (
    ASSEMBLY_FAILED,
    END_BEYOND_RAM,
    HELLO_CODE,
    HELLO_LISTING_HEX,
    HELLO_LISTING_SHORT,
    INVALID_VERSION,
    SOURCE_MISSING,
    SOURCE_OVERWRITTEN,
    SOURCE_PROMPT,
    SUCCESS,
    WITH_ERRORS,
    E2ETestCase,
    RunFolder,
    answers,
    dialog,
    expected_listing,
    folder_state,
    main,
    nes_image,
    refusal_screen,
    screen,
    start_address_message,
    success_screen,
    wait_until,
)
from test_pipe_input import wait_for_key_wait

HELLO_IMAGE = nes_image(0x6000, 0x6006, HELLO_CODE)
OLD_IMAGE = nes_image(0x6000, 0x6002, b"\xea\x60")
OLD_LISTING = b'10 PRINT "OLD"\r\n'
KEYS = "game.asm\n1\n0\n"
ANSWERED = answers("game.asm", "1", "0")
ALL_YES = "y" * 40
HELLO_SOURCE = os.path.join(os.environ.get("QB_EXAMPLES", ""), "hello.asm")
# A stand-in that notes its process and then never ends by itself.
NEVER_ENDS = 'echo $$ > pid; : > started; exec sleep 1000'
NEVER_ENDS_IGNORING_TERM = "trap '' TERM; echo $$ > pid; : > started; while :; do sleep 0.05; done"


def assembler_gone(folder):
    pid = int(folder.read("pid"))
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    with open(f"/proc/{pid}/stat") as f:
        return f.read().split(") ")[1].startswith("Z")  # ended, not yet reaped by its parent


class OutputIsTheSourceTest(E2ETestCase):
    """Code 8 right after the first answer; nothing is written and the assembler never runs."""

    def test_outputs_that_name_the_source(self):
        def same_name(folder, name):
            folder.write(name, "; precious\n")

        def hard_link(link):
            def setup(folder, name):
                folder.write(name, "; precious\n")
                os.link(folder.path(name), folder.path(link))
            return setup

        def symbolic_link(link):
            def setup(folder, name):
                folder.write(name, "; precious\n")
                os.symlink(name, folder.path(link))
            return setup

        rows = [
            ("game.bas", "the listing's name", same_name),
            ("game.nes", "the image's name", same_name),
            ("sub/game.bas", "the listing's name", same_name),
            ("game.asm", "a hard link as the image", hard_link("game.nes")),
            ("game.asm", "a hard link as the listing", hard_link("game.bas")),
            ("game.asm", "a symbolic link as the listing", symbolic_link("game.bas")),
            ("game.asm", "a symbolic link as the image", symbolic_link("game.nes")),
        ]
        for source, how, setup in rows:
            with self.subTest(source=source, how=how):
                folder = RunFolder(self, image=HELLO_IMAGE)
                setup(folder, source)
                before = folder_state(folder)
                result = folder.run(source + "\n1\n0\n" + ALL_YES)
                self.assertScreen(result, refusal_screen(SOURCE_OVERWRITTEN, source))
                self.assertEqual(result.err, "")
                self.assertIsNone(folder.assembler_args(), "the assembler never ran")
                self.assertOnlyOutputsChanged(folder, before)

    def test_a_name_in_another_case_is_another_file_here(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("GAME.BAS", "; precious\n")
        before = folder_state(folder)
        result = folder.run("GAME.BAS\n1\n0\n")
        self.assertScreen(result, success_screen("GAME.BAS", "1", "0"))
        self.assertEqual(folder.read("GAME.bas"), HELLO_LISTING_HEX)
        self.assertOnlyOutputsChanged(folder, before, "GAME.nes", "GAME.bas")


class AssemblerOutcomeTest(E2ETestCase):
    """Code 2 for every assembly that made no new image; the listing is never opened."""

    def test_assemblies_that_made_no_image(self):
        rows = [
            # name, stand-in set-up, whether an old image lies there
            ("killed by SIGKILL", dict(image=HELLO_IMAGE, extra="kill -KILL $$"), True),
            ("killed by SIGSEGV", dict(image=HELLO_IMAGE, extra="kill -SEGV $$"), False),
            ("exits 1 after writing", dict(image=HELLO_IMAGE, status=1), False),
            ("exits 1", dict(status=1), True),
            ("exits 0 without output", dict(), False),
            ("exits 0, the old image left as it was", dict(), True),
            ("exits 0, the old image opened but not written", dict(extra=': >> "$3"'), True),
        ]
        # A SIGCHLD ignored from the start (as some launchers leave it) makes the system reap
        # children by itself; the assembler's status must still count.
        ignore_sigchld = dict(preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
        for (name, setup, old_image), start in itertools.product(rows, ({}, ignore_sigchld)):
            with self.subTest(name, sigchld_ignored=bool(start)):
                folder = RunFolder(self, **setup)
                folder.write("game.asm", "; source\n")
                folder.write("game.bas", OLD_LISTING)
                if old_image:
                    folder.write("game.nes", OLD_IMAGE)
                    os.utime(folder.path("game.nes"), ns=(10**18, 10**18))
                before = folder_state(folder)
                result = folder.run(KEYS + ALL_YES, **start)
                self.assertScreen(result, refusal_screen(ASSEMBLY_FAILED, "game.asm", "1", "0"))
                self.assertEqual(result.err, "")
                self.assertEqual(folder.read("game.bas"), OLD_LISTING)
                self.assertOnlyOutputsChanged(folder, before, "game.nes")
                if old_image:
                    self.assertEqual(folder.read("game.nes"), OLD_IMAGE)

    def test_a_good_assembly_with_sigchld_ignored(self):
        folder = RunFolder(self, image=HELLO_IMAGE)
        folder.write("game.asm", "; source\n")
        result = folder.run(KEYS, preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
        self.assertScreen(result, success_screen("game.asm", "1", "0"))

    def test_old_image_beside_an_option_like_source(self):
        # "--help" as a source once printed the assembler's usage and exited 0, and the old
        # image was converted; now it is assembled like any other name.
        if not os.path.exists(HELLO_SOURCE):
            self.skipTest("examples/hello.asm is not there")
        for name in ("--help", "-l", "-q.asm"):
            with self.subTest(name=name):
                folder = RunFolder(self, assembler="real")
                with open(HELLO_SOURCE, "rb") as source:
                    folder.write(name, source.read())
                stem = name[:-4] if name.endswith(".asm") else name
                folder.write(stem + ".nes", OLD_IMAGE)
                before = folder_state(folder)
                result = folder.run(name + "\n1\n0\n")
                self.assertScreen(result, success_screen(name, "1", "0"))
                self.assertEqual(folder.read(stem + ".bas"), HELLO_LISTING_HEX)
                self.assertNotEqual(folder.read(stem + ".nes"), OLD_IMAGE)
                self.assertOnlyOutputsChanged(folder, before, stem + ".nes", stem + ".bas")

    def end_while_it_runs(self, extra, number):
        folder = RunFolder(self, image=HELLO_IMAGE, extra=extra)
        folder.write("game.asm", "; source\n")
        folder.write("game.nes", OLD_IMAGE)
        folder.write("game.bas", OLD_LISTING)
        before = folder_state(folder)
        proc = folder.popen()
        try:
            proc.stdin.write(KEYS.encode())
            proc.stdin.flush()
            self.assertTrue(wait_until(lambda: folder.exists("started")), "the assembler runs")
            time.sleep(0.1)
            sent = time.monotonic()
            proc.send_signal(number)
            out, err = proc.communicate(timeout=10)
            took = time.monotonic() - sent
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(out.decode(), screen(*ANSWERED, pause=False))
        self.assertEqual(err, b"")
        self.assertTrue(assembler_gone(folder), "the assembler was stopped")
        self.assertOnlyOutputsChanged(folder, before)
        return took

    def test_assembler_that_never_ends(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                took = self.end_while_it_runs(NEVER_ENDS, number)
                self.assertLess(took, 1.0, "the run ends within a second")

    def test_assembler_that_never_ends_and_ignores_the_request(self):
        # Asked to end, it does not: it is killed one second later.
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                took = self.end_while_it_runs(NEVER_ENDS_IGNORING_TERM, number)
                self.assertGreaterEqual(took, 0.9)
                self.assertLess(took, 2.0)


class KeptListingTest(E2ETestCase):
    """A refused run and a run that finds the listing held leave the listing as it was."""

    def test_window_refusals_keep_the_old_listing(self):
        rows = [
            (nes_image(0x8000, 0x8006), start_address_message(0x8000)),
            (nes_image(0x6000, 0x7000), END_BEYOND_RAM),
        ]
        for image, message in rows:
            with self.subTest(message=message):
                folder = RunFolder(self, image=image)
                folder.write("game.asm", "; source\n")
                folder.write("game.bas", OLD_LISTING)
                before = folder_state(folder)
                result = folder.run(KEYS)
                self.assertScreen(result, refusal_screen(message, "game.asm", "1", "0"))
                self.assertOnlyOutputsChanged(folder, before, "game.nes")

    def test_listing_held_by_another_process(self):
        for keys, shown, end in (("n", 1, None), (ALL_YES, 4, WITH_ERRORS)):
            with self.subTest(keys=keys):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "; source\n")
                folder.write("game.bas", OLD_LISTING)
                before = folder_state(folder)
                holder = os.open(folder.path("game.bas"), os.O_WRONLY)
                try:
                    fcntl.flock(holder, fcntl.LOCK_EX)
                    result = folder.run(KEYS + keys)
                finally:
                    os.close(holder)
                expected = [dialog(70, "Permission denied", 141)]
                expected += [dialog(52, "Bad file name or number")] * 3
                self.assertDialogs(result, expected[:shown])
                if end is None:
                    self.assertScreen(result, screen(*ANSWERED, pause=False))
                else:
                    self.assertScreen(result, refusal_screen(end, "game.asm", "1", "0"))
                self.assertOnlyOutputsChanged(folder, before, "game.nes")

    def test_two_runs_on_one_listing(self):
        # The first run holds the listing while its own dialog waits (its image cannot be
        # read); the second finds it held and ends; the first then ends too.
        folder = RunFolder(self, extra='cat _asm6/made.nes > "$3"; chmod 222 "$3"')
        folder.write("_asm6/made.nes", HELLO_IMAGE)
        folder.write("game.asm", "; source\n")
        folder.write("game.bas", OLD_LISTING)
        folder.run_unprivileged()
        first = folder.popen()
        try:
            first.stdin.write(KEYS.encode())
            first.stdin.flush()
            shown = b""
            while not shown.endswith(b"Continue?\n"):
                chunk = os.read(first.stderr.fileno(), 4096)
                self.assertTrue(chunk, "the first run's dialog appears")
                shown += chunk
            self.assertTrue(shown.startswith(b"Unhandled Error #75\n"), shown)
            os.chmod(folder.path("game.nes"), 0o666)
            second = folder.run(KEYS + "n")
            first_out, first_err = first.communicate(b"n", timeout=20)
        finally:
            if first.poll() is None:
                first.kill()
                first.communicate()
        self.assertDialogs(second, [dialog(70, "Permission denied", 141)])
        self.assertScreen(second, screen(*ANSWERED, pause=False))
        self.assertEqual(first.returncode, 0)
        self.assertEqual(first_err, b"")
        self.assertEqual(folder.read("game.bas"), OLD_LISTING)


class ConcurrentRunsTest(E2ETestCase):
    def test_two_runs_at_once_never_mix_their_listings(self):
        # One run with each value form on the same source, started together, many times: the
        # listing is always the whole listing of one of them, and a run that found it held
        # says so (dialog 70) instead of reporting success.
        if not os.path.exists(HELLO_SOURCE):
            self.skipTest("examples/hello.asm is not there")
        folder = RunFolder(self, assembler="real")
        with open(HELLO_SOURCE, "rb") as source:
            folder.write("game.asm", source.read())
        listings = {b"0": HELLO_LISTING_HEX, b"1": HELLO_LISTING_SHORT}
        for attempt in range(40):
            with self.subTest(attempt=attempt):
                runs = {form: folder.popen() for form in listings}
                for form, proc in runs.items():
                    proc.stdin.write(b"game.asm\n1\n" + form + b"\nn")
                    proc.stdin.flush()
                results = {}
                for form, proc in runs.items():
                    out, err = proc.communicate(timeout=20)
                    self.assertEqual(proc.returncode, 0)
                    results[form] = (out.decode(), err.decode())
                succeeded = []
                for form, (out, err) in results.items():
                    if err:
                        self.assertEqual(err.split("\n")[0], "Unhandled Error #70")
                        self.assertEqual(out, screen(*answers("game.asm", "1", form.decode()),
                                                     pause=False))
                    else:
                        self.assertEqual(out, success_screen("game.asm", "1", form.decode()))
                        succeeded.append(form)
                self.assertTrue(succeeded, "at least one run converts")
                listing = folder.read("game.bas")
                self.assertIn(listing, [listings[form] for form in succeeded])


class FullDiskTest(E2ETestCase):
    """The listing's file system fills while it is written: a file size limit stands in for a
    small disk (the program starts with SIGXFSZ ignored, as a write beyond a full disk fails
    without a signal); the stand-in assembler lifts the limit for itself."""

    IMAGE = nes_image(0x6000, 0x6000 + 369, bytes(0x10 + (i * 7) % 0xF0 for i in range(369)))

    def limited(self, limit):
        def start():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
        return dict(preexec_fn=start, restore_signals=False)

    def test_disk_fills_at_each_point_of_the_listing(self):
        full = expected_listing(self.IMAGE, 0)
        lines = full.split(b"\r\n")[:-1]
        ends = []
        for line in lines:
            ends.append((ends[-1] if ends else 0) + len(line) + 2)
        self.assertEqual(len(lines), 9)
        limits = [0, 1, ends[0], ends[0] + 100, ends[3] - 1, ends[-2], ends[-1] - 1]
        for limit in limits:
            failing = next(i for i, end in enumerate(ends) if end > limit)
            for keys, shown in (("n", 1), (ALL_YES, len(lines) - failing)):
                with self.subTest(limit=limit, keys=keys):
                    folder = RunFolder(self, image=self.IMAGE, extra="ulimit -f unlimited")
                    folder.write("game.asm", "; source\n")
                    folder.write("game.bas", OLD_LISTING)
                    before = folder_state(folder)
                    result = folder.run(KEYS + keys, **self.limited(limit))
                    self.assertDialogs(result, [dialog(75, "Path/File access error")] * shown)
                    self.assertEqual(folder.read("game.bas"), full[:limit])
                    if shown == 1 and keys == "n":
                        self.assertScreen(result, screen(*ANSWERED, pause=False))
                    else:
                        self.assertScreen(result, refusal_screen(WITH_ERRORS, "game.asm", "1", "0"))
                    self.assertEqual(folder.read("game.nes"), self.IMAGE)
                    self.assertOnlyOutputsChanged(folder, before, "game.nes", "game.bas")

    def test_listing_that_just_fits(self):
        full = expected_listing(self.IMAGE, 0)
        folder = RunFolder(self, image=self.IMAGE, extra="ulimit -f unlimited")
        folder.write("game.asm", "; source\n")
        result = folder.run(KEYS, **self.limited(len(full)))
        self.assertScreen(result, success_screen("game.asm", "1", "0"))
        self.assertEqual(result.err, "")
        self.assertEqual(folder.read("game.bas"), full)


class SmallDiskTest(E2ETestCase):
    """The listing lies on a file system of one 4 KiB page (a tmpfs, where mounting is
    allowed): a listing longer than that fills it while it is written."""

    IMAGE = nes_image(0x6000, 0x6000 + 1000, bytes(0x10 + (i * 7) % 0xF0 for i in range(1000)))

    def small_disk(self, folder):
        disk = folder.path("disk")
        os.mkdir(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4k", "tmpfs", disk],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs can be mounted here")
        self.addCleanup(subprocess.run, ["umount", disk])
        os.symlink("disk/game.bas", folder.path("game.bas"))

    def test_disk_fills_while_the_listing_is_written(self):
        full = expected_listing(self.IMAGE, 0)
        lines = full.split(b"\r\n")[:-1]
        written = 0
        failing = None
        for number, line in enumerate(lines):
            written += len(line) + 2
            if written > 4096 and failing is None:
                failing = number
        self.assertGreater(len(full), 4096)
        for keys, shown in (("n", 1), (ALL_YES, len(lines) - failing)):
            with self.subTest(keys=keys):
                folder = RunFolder(self, image=self.IMAGE)
                folder.write("game.asm", "; source\n")
                self.small_disk(folder)
                before = folder_state(folder)
                result = folder.run("game.asm\n1\n0\n" + keys)
                self.assertDialogs(result, [dialog(75, "Path/File access error")] * shown)
                self.assertEqual(folder.read("game.bas"), full[:4096])
                if keys == "n":
                    self.assertScreen(result, screen(*ANSWERED, pause=False))
                else:
                    self.assertScreen(result, refusal_screen(WITH_ERRORS, "game.asm", "1", "0"))
                self.assertOnlyOutputsChanged(folder, before, "game.nes", "disk/game.bas")


class EndSignalTest(E2ETestCase):
    """SIGHUP and SIGTERM wherever the run waits: each prompt, the dialog and the pause."""

    def test_end_signals_wherever_the_run_waits(self):
        rows = [
            # name, keys, folder set-up, screen
            ("first prompt", b"gam", None, screen("", "", SOURCE_PROMPT + "gam", pause=False)),
            ("second prompt", b"game.asm\n1", None,
             screen(*answers("game.asm", "1"), pause=False)),
            ("third prompt", b"game.asm\n1\n", None,
             screen(*answers("game.asm", "1", ""), pause=False)),
            ("dialog", KEYS.encode(), "listing folder", screen(*ANSWERED, pause=False)),
            ("pause", KEYS.encode(), None, success_screen("game.asm", "1", "0")),
        ]
        for number in (signal.SIGHUP, signal.SIGTERM):
            for name, keys, setup, expected in rows:
                with self.subTest(signal=number.name, where=name):
                    folder = RunFolder(self, image=HELLO_IMAGE)
                    folder.write("game.asm", "; source\n")
                    if setup == "listing folder":
                        os.mkdir(folder.path("game.bas"))
                    before = folder_state(folder)
                    proc = folder.popen()
                    try:
                        proc.stdin.write(keys)
                        proc.stdin.flush()
                        if name == "pause":
                            self.assertTrue(wait_until(
                                lambda: os.path.exists(folder.path("game.bas"))
                                and os.path.getsize(folder.path("game.bas")) > 0))
                        wait_for_key_wait(self, proc)
                        proc.send_signal(number)
                        out, err = proc.communicate(timeout=20)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.communicate()
                    self.assertEqual(proc.returncode, 0)
                    self.assertEqual(out.decode().split("\n"), expected.split("\n"))
                    if name == "dialog":
                        self.assertEqual(err.decode().split("\n")[0], "Unhandled Error #70")
                    else:
                        self.assertEqual(err, b"")
                    self.assertOnlyOutputsChanged(folder, before, "game.nes", "game.bas")


    def test_end_signals_blocked_from_the_start(self):
        # A launcher may leave signals blocked; the program still takes its end signals.
        ends = {signal.SIGHUP, signal.SIGTERM, signal.SIGINT}
        for number in sorted(ends):
            with self.subTest(signal=number.name):
                folder = RunFolder(self, image=HELLO_IMAGE)
                proc = folder.popen(preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_BLOCK,
                                                                              ends))
                try:
                    proc.stdin.write(b"gam")
                    proc.stdin.flush()
                    wait_for_key_wait(self, proc)
                    proc.send_signal(number)
                    out, _ = proc.communicate(timeout=5)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.communicate()
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(out.decode(), screen("", "", SOURCE_PROMPT + "gam", pause=False))


class PasteTest(E2ETestCase):
    """10,000 characters at once through the pipe."""

    def test_ten_thousand_characters(self):
        rows = [
            # name, input, screen
            ("into the first answer", b"a" * 10000 + b"\n1\n0\n",
             refusal_screen(SOURCE_MISSING, "a" * 255)),
            ("into the second answer", b"game.asm\n" + b"1" * 10000 + b"\n0\n",
             refusal_screen(INVALID_VERSION, "game.asm", "111")),
            ("after the answers", KEYS.encode() + b"x" * 10000,
             success_screen("game.asm", "1", "0")),
            ("in lines after the answers", KEYS.encode() + b"y\n" * 5000,
             success_screen("game.asm", "1", "0")),
        ]
        for name, keys, expected in rows:
            with self.subTest(name):
                folder = RunFolder(self, image=HELLO_IMAGE)
                folder.write("game.asm", "; source\n")
                before = folder_state(folder)
                result = folder.run(keys)
                self.assertScreen(result, expected)
                self.assertEqual(result.err, "")
                self.assertOnlyOutputsChanged(folder, before, "game.nes", "game.bas")
                if expected.split("\n")[7] == SUCCESS:
                    self.assertEqual(folder.read("game.bas"), HELLO_LISTING_HEX)


if __name__ == "__main__":
    main()
