#!/usr/bin/env python3
"""Runs a product's built-in self tests through a console runner or a standalone program and
checks what the run leaves: the exit code, the JUnit report (it must parse and list the expected
tests), the log lines in their exact formats, and the user's settings file, which a run must
leave as it was (HOME points at a fixture that holds one).

usage: check_selftest_run.py --mode null|all --product gain|contour|limiter [--standalone]
                             --assets DIR -- PROGRAM
  null   "--null-unit-tests": exactly the null test
  all    every registered suite, none failing: the product's full list of subtests (89 in each
         product), every suite of the product's list present
The program runs in DIR (which holds the test/ folder of the assets) with "--unit-tests
--test-auto-close --test-junit-path=<temporary>/r.xml --test-thread-count=2".
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

PRODUCT_NAMES = {"gain": "Ryx Quelvano", "contour": "Ryx Brimwell", "limiter": "Ryx Tarrock"}
SETTINGS_FIXTURE = """<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="scaleFactor" val="125%"/>
  <VALUE name="exportPattern" val="%filename%-fixture"/>
</PROPERTIES>
"""

TAG = r"\[thread=0x[0-9a-f]+\]"

# The suites every product registers, and those of one product only; each product has 89
# subtests in all.
EXPECTED_SUBTESTS = 89
COMMON_SUITES = ["Null test", "Look-ahead budget test", "Look-ahead budget test (ms)",
                 "Look-ahead budget test (beats)", "LoudnessTimeline", "Blocksize test", "Blocksize test (ms)",
                 "Blocksize test (beats)", "Running", "RampProcessor", "Latency", "Discontinuity",
                 "AudioProcessorState", "Reset params coverage"]
PRODUCT_SUITES = {
    "gain": ["pluginWindowPool", "Contour frequency response"],
    "contour": ["pluginWindowPool", "Contour frequency response"],
    "limiter": ["Pass-through", "Compression curve test", "Atmos test", "EBUR128 Library", "LoudnessMeter"],
}
SECONDS = r"\d+\.\d{3}s"


def fail(message):
    print("FAILED: " + message)
    print("0 passed, 1 failed")
    sys.exit(1)


def failed_cases(junit):
    """The failed test cases of a report with their texts, or nothing when there is no report."""
    try:
        root = ElementTree.parse(junit).getroot()
    except (OSError, ElementTree.ParseError):
        return ""
    lines = []
    for case in root.iter("testcase"):
        for failure in case.findall("failure"):
            lines.append("%s :: %s\n%s" % (case.get("classname"), case.get("name"),
                                            (failure.get("message") or "") + (failure.text or "")))
    return "failed cases:\n" + "\n".join(lines) if lines else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["null", "all"], required=True)
    parser.add_argument("--product", choices=sorted(PRODUCT_NAMES), required=True)
    parser.add_argument("--standalone", action="store_true")
    parser.add_argument("--assets", required=True)
    parser.add_argument("program", nargs="+")
    args = parser.parse_args()

    product = PRODUCT_NAMES[args.product]
    work = tempfile.mkdtemp(prefix="ryx-selftest-")
    try:
        home = os.path.join(work, "home")
        settings = os.path.join(home, ".config", product, product + ".global.settings")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w", encoding="utf-8") as f:
            f.write(SETTINGS_FIXTURE)
        settings_before = os.stat(settings).st_mtime_ns

        junit = os.path.join(work, "r.xml")
        command = list(args.program) + ["--unit-tests", "--test-auto-close", "--test-junit-path=" + junit,
                                        "--test-thread-count=2"]
        if args.mode == "null":
            command.append("--null-unit-tests")
        if args.standalone and not os.environ.get("DISPLAY"):
            command = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24"] + command

        env = dict(os.environ)
        env["HOME"] = home
        env.pop("XDG_CONFIG_HOME", None)
        env["LP_NUM_THREADS"] = "1"
        try:
            run = subprocess.run(command, cwd=args.assets, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=1080)
        except subprocess.TimeoutExpired:
            fail("the run did not end within 1080 s")
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            fail("exit code %d (expected 0); output:\n%s%s" % (run.returncode, output, failed_cases(junit)))

        try:
            root = ElementTree.parse(junit).getroot()
        except (OSError, ElementTree.ParseError) as error:
            fail("the JUnit report does not parse: %s" % error)
        cases = root.findall("./testsuite/testcase")
        suite_name = product + " v5.5.6"
        if root.tag != "testsuites" or root.get("name") != suite_name:
            fail("report root %s name %r" % (root.tag, root.get("name")))
        if root.get("failures") != "0" or root.findall(".//failure"):
            fail("the report lists failures:\n" + open(junit, encoding="utf-8").read())
        if args.mode == "null":
            names = [(c.get("classname"), c.get("name")) for c in cases]
            if names != [(suite_name + " :: Null test", "Null")] or root.get("tests") != "1":
                fail("expected exactly the null test, found %r" % names)
        elif not cases or root.get("tests") != str(len(cases)):
            fail("the report's test count %r does not match its %d test cases" % (root.get("tests"), len(cases)))
        else:
            prefix = suite_name + " :: "
            suites = sorted({c.get("classname")[len(prefix):] for c in cases})
            expected_suites = sorted(COMMON_SUITES + PRODUCT_SUITES[args.product])
            if len(cases) != EXPECTED_SUBTESTS or suites != expected_suites:
                fail("expected %d subtests in the suites %r, found %d in %r"
                     % (EXPECTED_SUBTESTS, expected_suites, len(cases), suites))

        with open(junit + ".log", encoding="utf-8") as f:
            lines = f.read().splitlines()
        expected = []
        if args.mode == "null":
            expected += [r"TEST START   %s Null test :: Null" % TAG,
                         r"TEST PASS    %s Null test :: Null \(%s\)" % (TAG, SECONDS)]
        expected += [r"TEST JUNIT   " + re.escape(junit),
                     r"TEST SUMMARY tests=%d failures=0 time=%s" % (len(cases), SECONDS)]
        body = lines if args.mode == "null" else lines[-2:]
        if len(body) != len(expected) or not all(re.fullmatch(e, l) for e, l in zip(expected, body)):
            fail("log lines:\n%s\nexpected:\n%s" % ("\n".join(lines), "\n".join(expected)))
        if args.mode == "all":
            starts = [l for l in lines if l.startswith("TEST START   ")]
            passes = [l for l in lines if re.fullmatch(r"TEST PASS    %s .+ :: .+ \(%s\)" % (TAG, SECONDS), l)]
            if len(starts) != len(cases) or len(passes) != len(cases):
                fail("%d start and %d pass lines for %d tests" % (len(starts), len(passes), len(cases)))

        with open(settings, encoding="utf-8") as f:
            if f.read() != SETTINGS_FIXTURE or os.stat(settings).st_mtime_ns != settings_before:
                fail("the user's settings file was changed by the run")
        print("%s: %d test(s) reported, log and settings checked" % (args.product, len(cases)))
        print("1 passed, 0 failed")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
