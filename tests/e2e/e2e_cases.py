"""What the standalone programs' e2e scripts share: the failure type, checks, a case registry
and the main that runs one case under a (virtual) display in a working folder of its own."""

import os
import shutil
import struct
import sys
import tempfile

# JUCE's binary form of an XML state (the standalone state files, the remembered processor
# state): a magic number, the text's length, the text and a terminating zero.
STATE_MAGIC = b"VC2!"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def state_xml(block, what="the data"):
    """The XML text of a binary state block."""
    check(len(block) > 8 and block[:4] == STATE_MAGIC, f"{what} is no binary state block")
    length = struct.unpack("<I", block[4:8])[0]
    return block[8:8 + length].decode("utf-8")


def state_block(xml_text):
    """A binary state block holding `xml_text`."""
    data = xml_text.encode("utf-8")
    return STATE_MAGIC + struct.pack("<I", len(data)) + data + b"\0"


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
