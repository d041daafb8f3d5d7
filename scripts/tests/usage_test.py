#!/usr/bin/env python3
"""The scripts in scripts/ as a newcomer meets them: each answers -h and
--help with its usage on standard output and exit code 0, and an option it
does not know with one line on standard error and exit code 2, before it
installs or builds anything; its real arguments still get as far as the
tools; an install says one line.

Each runs from a copy of scripts/ in a temporary tree (so that a script
that goes on builds nothing here), with stubs first on PATH for the tools
that install, build or run tests: each stub writes its name and arguments
to a log and does nothing else, so an empty log says nothing was installed
or built."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The tools whose call means a script went past its arguments: installing,
# configuring, building, testing, cloning.
TOOLS = ["apt-get", "dpkg-query", "sudo", "cmake", "ninja", "ctest", "ccache", "make", "c++", "g++", "clang",
         "clang++", "git", "taskset", "wine64", "wineserver", "x86_64-w64-mingw32-strip"]

STUB = """#!/bin/sh
echo "$(basename "$0") $*" >>"$STUB_LOG"
case "$(basename "$0")" in
  # Every package installed, unless the run asks for one missing.
  dpkg-query) [ -n "${STUB_MISSING:-}" ] || printf 'install ok installed' ;;
  sudo) exec "$@" ;;
  # What apt-get and debconf print while they install, on both streams.
  apt-get)
    echo "Extracting templates from packages: 15%"
    echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
    [ -z "${STUB_APT_FAILS:-}" ] || { echo "E: Unable to locate package $*" >&2; exit 100; } ;;
esac
exit 0
"""


class Scripts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = tempfile.mkdtemp(prefix="jabwell-usage-")
        os.mkdir(os.path.join(cls.tree, "scripts"))
        cls.scripts = []
        for name in sorted(os.listdir(SCRIPTS)):
            path = os.path.join(SCRIPTS, name)
            if os.path.isfile(path):
                shutil.copy2(path, os.path.join(cls.tree, "scripts", name))
                cls.scripts.append(name)
        # The key scripts' names, which scripts/play checks before it builds.
        os.mkdir(os.path.join(cls.tree, "testing"))
        shutil.copy2(os.path.join(SCRIPTS, "..", "testing", "synth_key_scripts.def"), os.path.join(cls.tree, "testing"))
        stubs = os.path.join(cls.tree, "stubs")
        os.mkdir(stubs)
        for tool in TOOLS:
            with open(os.path.join(stubs, tool), "w") as f:
                f.write(STUB)
            os.chmod(os.path.join(stubs, tool), 0o755)
        cls.log = os.path.join(cls.tree, "tools.log")
        cls.env = {k: v for k, v in os.environ.items() if not k.startswith(("JABWELL_", "STUB_"))}
        cls.env.update(PATH=stubs + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"), STUB_LOG=cls.log)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree)

    def run_script(self, name, args, **env):
        """Runs scripts/NAME with ARGS: (exit code, stdout, stderr, the tools it called)."""
        if os.path.exists(self.log):
            os.remove(self.log)
        path = os.path.join(self.tree, "scripts", name)
        # The files that are sourced, not run, are run through bash.
        command = [path] if os.stat(path).st_mode & stat.S_IXUSR else ["bash", path]
        r = subprocess.run(command + args, cwd=self.tree, env=dict(self.env, **env), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        tools = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                tools = f.read().splitlines()
        return r.returncode, r.stdout, r.stderr, tools

    def test_help_says_the_usage(self):
        # Alone, and after the script's real arguments (before a "--", past
        # which bench's arguments are the benchmarks').
        runs = [(name, [word]) for name in self.scripts for word in ("--help", "-h")] + [
            ("check-alone", ["--unchecked", "--help"]),
            ("deps.sh", ["--tests", "-h"]),
            ("bench", ["memory", "--help", "--", "--benchmark_filter=x"]),
            ("fuzz", ["--ci", "settings", "--help"]),
            ("measure-ci", ["--rev", "HEAD", "-h"]),
            ("play", ["--synthetic", "--keys", "bout", "--help"]),
            ("test-costs", ["seed", ".", "--help"]),
        ]
        for name, args in runs:
            with self.subTest(script=name, args=args):
                code, out, err, tools = self.run_script(name, args)
                self.assertEqual(tools, [], "nothing installed or built")
                self.assertEqual(code, 0, err)
                first = out.split("\n")[0]
                self.assertTrue(first.startswith("usage:") and "scripts/" + name in first, out[:300])
                self.assertEqual(err, "")

    def test_an_unknown_option_is_one_line(self):
        for name in self.scripts:
            with self.subTest(script=name):
                code, out, err, tools = self.run_script(name, ["--no-such-option"])
                self.assertEqual(tools, [], "nothing installed or built")
                self.assertEqual(code, 2, err)
                self.assertEqual(out, "")
                self.assertEqual(err.count("\n"), 1, err)
                self.assertTrue(err.startswith("scripts/%s: " % name), err)

    def test_usage_errors_are_one_line(self):
        # Words and values a script cannot take, said before any tool runs.
        cases = [
            ("bench", ["memory", "nope"], "no benchmark 'nope'"),
            ("bench", ["memory", "--x", "--", "--benchmark_filter=x"], "unknown option --x"),
            ("fuzz", ["--time"], "--time takes a value"),
            ("fuzz", ["nope"], "no harness 'nope'"),
            ("measure-ci", ["--cores"], "--cores takes a value"),
            ("measure-ci", ["--side-by-side", "test", "optimised"], "one core list per step"),
            ("check-alone", ["nope"], "unexpected argument 'nope'"),
            ("check-alone", ["--unchecked", "now"], "takes --unchecked, --all or nothing"),
            ("deps.sh", ["--test"], "unknown option --test"),
            ("deps.sh", ["--tests", "--fuzz"], "takes one of --tests, --bench and --fuzz"),
            ("test", ["now"], "unexpected argument 'now'"),
            ("test-costs", ["seed", "."], "takes seed or keep"),
            ("test-costs", ["sow", ".", "asan"], "unexpected argument 'sow'"),
            ("test-skips", [], "takes a build folder"),
            ("play", ["--synthetic", "--keys", "bout", "--fast"], "unknown option --fast"),
            ("play", ["--synthetic", "--keys"], "--keys takes the name"),
            ("play", ["--keys", "bout"], "--keys goes after --synthetic"),
            ("damage-trial", ["-j"], "argument -j"),
        ]
        for name, args, said in cases:
            with self.subTest(script=name, args=args):
                code, out, err, tools = self.run_script(name, args)
                self.assertEqual((code, out, tools), (2, "", []), err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn(said, err)

    def test_real_arguments_still_reach_the_tools(self):
        # (script, arguments, a tool it calls past its arguments, or None for
        # a script that calls none and ends with 0)
        build = os.path.join(self.tree, "build")
        os.makedirs(build, exist_ok=True)
        cases = [
            ("deps.sh", ["--tests"], "dpkg-query"),
            ("deps.sh", ["--fuzz"], "dpkg-query"),
            ("deps-windows.sh", [], "dpkg-query"),
            ("check-alone", ["--unchecked"], "cmake"),
            ("check-alone", [], "cmake"),
            ("bench", ["memory", "tick", "--", "--benchmark_filter=x"], "cmake"),
            ("fuzz", ["--time", "1", "--runs", "5", "settings"], "cmake"),
            ("measure-ci", ["--cores", "0", "--rev", "HEAD", "test"], "git"),
            ("play", [], "cmake"),
            ("play", ["--version"], "cmake"),
            ("play", ["roms", "n", "fma7.drv", "d"], "cmake"),
            ("play", ["--synthetic", "--keys", "bout", "n", "spk7.drv", "d"], "cmake"),
            ("test", [], "cmake"),
            ("test-optimised", [], "cmake"),
            ("test-windows", [], "cmake"),
            ("package-windows", [], "cmake"),
            ("damage-trial", ["-j", "2", "--roads", "vga-bout"], "cmake"),
            ("test-costs", ["seed", build, "asan"], None),
            ("test-skips", [build, "scripts/test"], None),
        ]
        for name, args, tool in cases:
            with self.subTest(script=name, args=args):
                code, out, err, tools = self.run_script(name, args)
                if tool is None:
                    self.assertEqual((code, tools), (0, []), err)
                else:
                    self.assertIn(tool, [t.split(" ")[0] for t in tools], err)

    def test_an_install_says_one_line(self):
        install = ". %s/scripts/apt-install.sh && apt_install_missing zzz-package" % self.tree
        code, out, err, tools = self.run_script("deps.sh", [], STUB_MISSING="1")
        self.assertIn("apt-get", " ".join(tools))
        self.assertEqual((code, out), (0, ""), err)
        self.assertTrue(err.startswith("jabwell: installing ") and err.count("\n") == 1, err)
        # A failed install shows what apt-get said, and its exit code.
        r = subprocess.run(["bash", "-c", install], env=dict(self.env, STUB_MISSING="1", STUB_APT_FAILS="1"),
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 100, r.stderr)
        self.assertIn("E: Unable to locate package", r.stderr)
        self.assertIn("jabwell: installing zzz-package failed", r.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
