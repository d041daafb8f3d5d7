#!/usr/bin/env python3
"""The test names the pages show are the build's: README.md and docs/*.md
against the tests CTest lists for the build folder, one a case (CTest run
without JABWELL_TEST_SHARDS, as a maintainer runs it by hand).

  - a `ctest ... -R PATTERN` command gives --no-tests=error (without it a
    pattern that matches nothing passes as exit code 0), and its pattern
    matches one CTest test at least;
  - a `--gtest_filter=PATTERN` matches one case at least by GoogleTest's
    own name (the name CTest's test passes in its --gtest_filter);
  - a name in backticks that has a test name's form (SuiteName.CaseName,
    with a parameter's or a program's part) is a CTest test's name or a
    case's GoogleTest name.

usage: doc_test_names.py SOURCE_DIR BUILD_DIR"""

import fnmatch
import glob
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# A test name in backticks: a suite and a case in capitals, the case with a
# lower-case letter (so that a file name such as CAREER.DAT is none), each
# with an instantiation's or a parameter's part, and CTest's typed or
# parameterised tail.
NAME = re.compile(r"^[A-Z][A-Za-z0-9_]*(/[A-Za-z0-9_]+)?\.[A-Z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*(/[A-Za-z0-9_]+)?"
                  r"(<.*>|  # GetParam\(\) = .*)?$")


def listed(build):
    env = dict(os.environ)
    env.pop("JABWELL_TEST_SHARDS", None)
    # CTest run in a folder of its own that takes the build's tests, so that
    # its log does not replace the build's Testing/Temporary/LastTest.log,
    # which the suite's own run is writing (scripts/test-skips reads it).
    with tempfile.TemporaryDirectory() as own:
        with open(os.path.join(own, "CTestTestfile.cmake"), "w") as f:
            f.write("subdirs([==[%s]==])\n" % os.path.abspath(build))
        out = subprocess.run(["ctest", "--test-dir", own, "-N", "--show-only=json-v1"], env=env, check=True,
                             capture_output=True, text=True).stdout
    ctest, gtest = set(), set()
    for test in json.loads(out).get("tests", []):
        ctest.add(test["name"])
        for word in test.get("command") or []:
            if word.startswith("--gtest_filter="):
                gtest.add(word[len("--gtest_filter="):])
    return ctest, gtest


def gtest_matches(pattern, names):
    positive = pattern.split("-", 1)[0] if not pattern.startswith("-") else "*"
    return any(fnmatch.fnmatchcase(n, p) for p in positive.split(":") if p for n in names)


def commands(text):
    """The shell commands of a page: its indented code lines (a line ending
    in a backslash or && joined with the next) and its code spans."""
    lines = text.split("\n")
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("    "):
            command = line.strip()
            while (command.endswith("\\") or command.endswith("&&")) and i + 1 < len(lines):
                i += 1
                command = command.rstrip("\\") + " " + lines[i].strip()
            found.append(command)
        i += 1
    found += re.findall(r"`([^`\n]+)`", text)
    return found


def check(source, build):
    ctest, gtest = listed(build)
    problems = []
    pages = [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    for page in pages:
        where = os.path.relpath(page, source)
        text = open(page, encoding="utf-8").read()
        for command in commands(text):
            try:
                words = shlex.split(command, comments=True)
            except ValueError:
                continue
            # A command, not the words `ctest -R` in a sentence: -R with its pattern.
            rest = words[words.index("ctest"):] if "ctest" in words else []
            if "-R" in rest[:-1]:
                pattern = rest[rest.index("-R") + 1]
                if "--no-tests=error" not in rest:
                    problems.append(f"{where}: `{command}`: no --no-tests=error, so a pattern that finds no test passes")
                if not any(re.search(pattern, n) for n in ctest):
                    problems.append(f"{where}: `{command}`: -R {pattern!r} matches no CTest test")
            for word in words:
                if word.startswith("--gtest_filter="):
                    pattern = word[len("--gtest_filter="):]
                    if not gtest_matches(pattern, gtest):
                        problems.append(f"{where}: `{command}`: --gtest_filter={pattern} matches no case")
        for span in re.findall(r"`([^`\n]+)`", text):
            if NAME.match(span) and span not in ctest and span not in gtest:
                problems.append(f"{where}: `{span}` is neither a CTest test nor a GoogleTest case of the build")
    return problems, len(ctest)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    problems, count = check(sys.argv[1], sys.argv[2])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} of the pages' test names find nothing among the build's {count} tests: "
              "give the names as `ctest -N` (CTest) or --gtest_list_tests (GoogleTest) lists them")
        return 1
    print(f"every test name the pages show is one of the build's {count} tests")
    return 0


if __name__ == "__main__":
    sys.exit(main())
