"""`cmake --install` lays the program out as it looks for its parts at run time."""

import os
import subprocess
import tempfile
import unittest

from e2e_support import EXAMPLES, HELLO_LISTING_HEX, RUN_TIMEOUT, SUCCESS

BUILD_DIR = os.environ.get("QB_BUILD_DIR", "")
CMAKE = os.environ.get("QB_CMAKE", "cmake")


class InstallTest(unittest.TestCase):
    def test_installed_program_converts_an_example_from_any_folder(self):
        with tempfile.TemporaryDirectory() as prefix, tempfile.TemporaryDirectory() as elsewhere:
            subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
            for part in ("quillbrook", "_asm6/asm6"):
                self.assertTrue(os.access(os.path.join(prefix, part), os.X_OK), part)
            for name in sorted(os.listdir(EXAMPLES)):
                with open(os.path.join(EXAMPLES, name), "rb") as shipped, \
                        open(os.path.join(prefix, "examples", name), "rb") as installed:
                    self.assertEqual(installed.read(), shipped.read(), name)
            # Started from another folder: relative answers still resolve beside the program.
            run = subprocess.run([os.path.join(prefix, "quillbrook")],
                                 input=b"examples/hello.asm\n1\n0\n", capture_output=True,
                                 cwd=elsewhere, timeout=RUN_TIMEOUT)
            self.assertEqual(run.returncode, 0)
            self.assertIn(SUCCESS, run.stdout.decode())
            with open(os.path.join(prefix, "examples", "hello.bas"), "rb") as listing:
                self.assertEqual(listing.read(), HELLO_LISTING_HEX)
            self.assertEqual(os.listdir(elsewhere), [])


if __name__ == "__main__":
    unittest.main()
