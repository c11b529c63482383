"""What the standalone programs' e2e scripts share: the failure type, checks, a case registry
and the main that runs one case under a (virtual) display in a working folder of its own."""

import os
import shutil
import sys
import tempfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def registry(cases):
    """A decorator that files a function under its name with '-' for '_'."""
    def case(function):
        cases[function.__name__.replace("_", "-")] = function
        return function
    return case


def run_case(cases, prefix, run):
    """sys.argv[1] names the case; run(case, work) calls it with the runner it builds on the
    fresh folder `work`. Prints the closing line and returns the exit code."""
    name = sys.argv[1]
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable, *sys.argv])
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        run(cases[name], os.path.realpath(work))
    except Failure as failure:
        print(f"{name}: {failure}")
        print("0 passed, 1 failed")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0
