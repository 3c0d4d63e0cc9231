"""The Python module against the command line: the same figures to the bit,
the same error messages, independent simulations in one process, Ctrl-C
after a step, and the worked example of docs/python.md.

Run by ctest: /usr/bin/python3 test_module.py [TestCase.test_name], with
PYTHONPATH holding build/python, SC3D_BINARY the executable and SC3D_DOC
docs/python.md.
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

import numpy as np

import sc3d

SC3D = os.environ["SC3D_BINARY"]
DOC = os.environ["SC3D_DOC"]

# Summary fields that differ from one run to the next of the same case.
VOLATILE = ("wall time", "peak memory")


def steady(summary, drop=()):
    return {k: v for k, v in summary.items()
            if not k.startswith(VOLATILE) and k not in drop}


class Scratch:
    """An empty working directory for the test, removed after it."""

    def __enter__(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="sc3d_py_")
        self._cwd = os.getcwd()
        os.chdir(self._tmp.name)
        return self._tmp.name

    def __exit__(self, *exc):
        os.chdir(self._cwd)
        self._tmp.cleanup()


class Captured:
    """What the process writes to its stdout and stderr descriptors (the C++
    streams included) while the block runs: .text."""

    def __enter__(self):
        sys.stdout.flush()
        sys.stderr.flush()
        self._file = tempfile.TemporaryFile()
        self._saved = [os.dup(1), os.dup(2)]
        os.dup2(self._file.fileno(), 1)
        os.dup2(self._file.fileno(), 2)
        return self

    def __exit__(self, *exc):
        sys.stdout.flush()
        sys.stderr.flush()
        for fd, saved in zip((1, 2), self._saved):
            os.dup2(saved, fd)
            os.close(saved)
        self._file.seek(0)
        self.text = self._file.read().decode(errors="replace")
        self._file.close()


def command_line(args, cwd):
    return subprocess.run([SC3D] + args, cwd=cwd, capture_output=True, text=True)


# The block template on 1 mm cells (12 x 12 x 4): its own 0.5 mm cells take
# a minute and a half for the two runs below, and nothing they check depends
# on the cells.
COARSE_BLOCK = {"ncxs": 12, "ncy": 12, "ncz": 4}


def coarse_block_text():
    text = sc3d._sc3d.template_text("block")
    for key, value in COARSE_BLOCK.items():
        text, n = re.subn(rf"\n{key} = \d+", f"\n{key} = {value}", text)
        assert n == 1, key
    return text


class CommandLineBits(unittest.TestCase):
    def test_block_template_without_files_gives_the_command_line_figures(self):
        with Scratch() as top:
            os.mkdir("cli")
            with open("cli/block.toml", "w") as f:
                f.write(coarse_block_text())
            r = command_line(["block.toml"], "cli")
            self.assertEqual(r.returncode, 0, r.stderr)
            os.mkdir("py")
            os.chdir("py")
            with Captured() as out:
                # 1 thread against the template's 2: no figure may change.
                # (Not more than 2: a machine may have only 2 cores, and more
                # threads than cores run as the cores, with a warning.)
                case = sc3d.Case.template("block")
                for key, value in COARSE_BLOCK.items():
                    case[key] = value
                res = sc3d.run(case, threads=1)
            os.chdir(top)
            self.assertEqual(out.text, "")
            self.assertEqual(os.listdir("py"), [])
            self.assertEqual(res.summary["status"], "finished")
            self.assertEqual(steady(res.summary, ("threads", "configuration digest")),
                             steady(sc3d.load("cli/data").summary,
                                    ("threads", "configuration digest")))
            self.assertEqual(res.fields()["J"].shape, (12, 12, 4, 3))
            self.assertEqual(res.fields()["Jc"].shape, (12, 12, 4))

            # The files hold the same numbers at the digits they write:
            # 9 significant in loss.txt, 6 in output3Dz.txt (a relative
            # rounding below 5e-9 and 5e-6); the loss density divides by
            # cell volumes from nodes.txt's 6 digits, so twice that.
            back = sc3d.load("cli/data")
            np.testing.assert_allclose(res.losses, back.losses, rtol=1e-8, atol=0)
            mem, files = res.fields(), back.fields()
            for key in ("x", "y", "z", "J", "E", "B", "Jc", "n"):
                np.testing.assert_allclose(mem[key], files[key], rtol=1e-5, atol=0, err_msg=key)
            np.testing.assert_allclose(mem["loss"], files["loss"], rtol=2e-5, atol=0)

    def test_a_run_with_output_writes_the_command_line_files(self):
        with Scratch():
            case = sc3d.Case.template("block")
            case["step"] = 4
            with open("block.toml", "w") as f:
                f.write(case.to_toml())
            self.assertEqual(command_line(["block.toml"], ".").returncode, 0)
            sc3d.run(case, output="run1")
            names = sorted(os.listdir("data"))
            self.assertEqual(sorted(os.listdir("run1")), names)
            for n in names:
                if n.startswith("summary.") or n == "console.log":  # wall times
                    continue
                with open("data/" + n, "rb") as a, open("run1/" + n, "rb") as b:
                    self.assertTrue(a.read() == b.read(), n)


class Errors(unittest.TestCase):
    # key, value: a unit of the wrong kind, a value out of range, a string
    # that is no number.
    BAD = [("Bamax", "20 mK"), ("ncy", 0), ("N", "thirty"), ("tolJ", -1.0)]

    def test_a_bad_entry_raises_the_command_line_message_naming_it(self):
        for key, value in self.BAD:
            with self.subTest(key=key), Scratch():
                case = sc3d.Case.template("block")
                case[key] = value
                with self.assertRaises(sc3d.ConfigError) as e:
                    sc3d.run(case)
                msg = str(e.exception)
                self.assertRegex(msg, rf"\b{key}\b")
                self.assertEqual(os.listdir("."), [])
                with open("block.toml", "w") as f:
                    f.write(case.to_toml())
                r = command_line(["block.toml"], ".")
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr, f"sc3d: {msg}\n")

    def test_an_unknown_key_raises_at_once(self):
        case = sc3d.Case.template("block")
        with self.assertRaisesRegex(sc3d.ConfigError, 'unknown key "Bamx"; did you mean "Bamax"'):
            case["Bamx"] = 1

    def test_a_file_read_by_the_module_gives_its_own_lines(self):
        with Scratch():
            with open("case.toml", "w") as f:
                f.write('Lx = "12 mm"\nBamax = "20 parsecs"\n')
            with self.assertRaises(sc3d.ConfigError) as e:
                sc3d.Case.from_toml("case.toml")
            r = command_line(["case.toml"], ".")
            self.assertEqual(r.stderr, f"sc3d: {e.exception}\n")
            self.assertIn("line 2", str(e.exception))


def small_cases():
    """Two cases that differ in everything: a bulk block in a field, and a
    film open at its ends carrying a transport current."""
    a = sc3d.Case.template("block")
    a.update({"ncxs": 8, "ncy": 8, "ncz": 3, "step": 6})
    b = sc3d.Case.template("periodic-tape")
    b.update({"ncxs": 21, "ncy": 3, "ns": 20, "step": 6, "tolJ": 1e-3})
    return a, b


class Independence(unittest.TestCase):
    def assertSameResults(self, got, want):
        self.assertEqual(steady(got.summary), steady(want.summary))
        self.assertTrue(np.array_equal(got.losses, want.losses))
        for key, v in want.fields().items():
            self.assertTrue(np.array_equal(got.fields()[key], v), key)

    def test_two_simulations_stepped_alternately_or_in_threads_give_each_alone(self):
        cases = small_cases()
        alone = [sc3d.run(c, threads=2) for c in cases]

        sims = [sc3d.Simulation(c, threads=2) for c in cases]
        fields_after_2 = None
        while not all(s.done for s in sims):
            for s in sims:
                if not s.done:
                    s.step()
            if sims[0].current_step == 2:
                fields_after_2 = sims[0].fields()
        for s, want in zip(sims, alone):
            self.assertSameResults(s.result(), want)
        self.assertFalse(np.array_equal(fields_after_2["J"], alone[0].fields()["J"]))

        got = [None, None]

        def work(q):
            got[q] = sc3d.run(cases[q], threads=2)

        threads = [threading.Thread(target=work, args=(q,)) for q in (0, 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for g, want in zip(got, alone):
            self.assertSameResults(g, want)


class Interrupt(unittest.TestCase):
    def test_ctrl_c_stops_after_the_step_with_keyboard_interrupt(self):
        with Scratch():
            sim = sc3d.Simulation(sc3d.Case.template("block"), threads=1, output="run1")

            def progress(summary):
                # The signal comes from another thread, in the step after
                # this one or between the two.
                if summary["steps done"] == 2:
                    threading.Thread(target=os.kill, args=(os.getpid(), signal.SIGINT)).start()

            with self.assertRaises(KeyboardInterrupt):
                sim.run(progress)
            k = sim.current_step
            self.assertTrue(sim.done)
            self.assertTrue(2 <= k < 25, k)
            self.assertEqual(sim.summary["status"], f"interrupted at step {k}")
            with open("run1/summary.json") as f:
                self.assertEqual(json.load(f)["status"], f"interrupted at step {k}")
            self.assertTrue(os.path.exists("run1/checkpoint.bin"))


class WorkedExample(unittest.TestCase):
    def test_the_example_of_the_docs_runs_and_meets_norris(self):
        with open(DOC) as f:
            code = re.findall(r"```python\n(.*?)```", f.read(), re.S)
        self.assertEqual(len(code), 1)
        lines = code[0].strip().splitlines()
        self.assertTrue(15 <= len(lines) <= 20, len(lines))
        with Scratch():
            r = subprocess.run([sys.executable, "-c", code[0]], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        ratios = [float(l.split()[-1]) for l in r.stdout.splitlines()[1:]]
        self.assertEqual(len(ratios), 3)
        # Above the critical state and below the converged n = 100 loss
        # (+12 % at 0.6 Ic), as the validation test of the transport loss
        # holds at these settings.
        for q in ratios:
            self.assertGreater(q, 1.0, r.stdout)
            self.assertLess(q, 1.13, r.stdout)


if __name__ == "__main__":
    unittest.main()
