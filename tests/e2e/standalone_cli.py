#!/usr/bin/env python3
"""Runs a standalone program from its command line and checks what it prints, writes and
returns. Usage: standalone_cli.py <case> <program> <product> [<other product's program>]

Every run gets its own HOME and working directory. Runs under xvfb-run when there is no display
(the state options open the standalone window, hidden)."""

import json
import math
import os
import subprocess
import sys
from xml.etree import ElementTree

import e2e_cases
from e2e_cases import check, registry, run_case

CASES = {}

PRODUCTS = {
    "gain": {"name": "Ryx Quelvano", "processor": "RyxQuelvano", "supported": (66, 28, 30)},
    "contour": {"name": "Ryx Brimwell", "processor": "RyxBrimwell", "supported": (59, 26, 29)},
}

USAGE_TAIL = [
    "",
    "Usage:",
    "  <standalone-app> [--help] [--resetParams] [--loadPreset=<path>] [--savePreset=<path>]",
    "",
    "Options:",
    "  --help               Show this help and exit.",
    "  --resetParams        Reset parameters after loading the remembered standalone state.",
    "  --loadPreset=<path>  Load a preset/state file before opening the window.",
    "  --savePreset=<path>  Save the resulting preset/state file and exit.",
    "",
    "Notes:",
    "  --loadPreset and --savePreset use the same file format as the standalone",
    "  app's \"Save current state...\" and \"Load a saved state...\" commands.",
    "  Capture runs (--capture, --captureName=<name>) write their video files into the",
    "  folder named by RYX_TEMP_RUN (an absolute path); unset or relative: the working folder.",
]


class Runner:
    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.home = os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)

    def run(self, *arguments, program=None, timeout=60):
        env = dict(os.environ, HOME=self.home, LP_NUM_THREADS="1")
        env.pop("XDG_CONFIG_HOME", None)
        result = subprocess.run([program or self.program, *arguments], cwd=self.work, env=env,
                                capture_output=True, timeout=timeout)
        return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")

    def path(self, *parts):
        return os.path.join(self.work, *parts)


case = registry(CASES)


def state_xml(path):
    """The XML text of a JUCE binary state file (magic, size, text)."""
    with open(path, "rb") as f:
        return e2e_cases.state_xml(f.read(), path)


@case
def help_text(r, product, other):
    code, out, err = r.run("--help", "--savePreset=never.state", "--dump-param-traits")
    check(code == 0, f"--help exited {code}: {err}")
    expected = "\n".join([PRODUCTS[product]["name"] + " standalone CLI"] + USAGE_TAIL) + "\n"
    check(out == expected, f"usage text differs:\n{out!r}\nexpected\n{expected!r}")
    check(not os.path.exists(r.path("never.state")), "--help did more than print the usage")
    check(not os.path.exists(r.path(PRODUCTS[product]["processor"] + "-param-traits.json")), "--help dumped")


@case
def load_missing(r, product, other):
    code, out, err = r.run("--loadPreset=missing", "--savePreset=never.state")
    check(code == 1, f"exit code {code}")
    check(err.startswith("State file does not exist: " + r.path("missing") + "\n"), f"stderr: {err!r}")
    check(not os.path.exists(r.path("never.state")), "saved after a failed load")


@case
def save_and_load(r, product, other):
    code, out, err = r.run("--savePreset=p.state")
    check(code == 0, f"--savePreset exited {code}: {err}")
    check(os.path.getsize(r.path("p.state")) > 8, "no state written")
    code, out, err = r.run("--resetParams", "--loadPreset=p.state", "--savePreset=sub/q.state")
    check(code == 1 and err.startswith("State file directory does not exist: " + r.path("sub")), f"{code} {err!r}")
    os.makedirs(r.path("sub"))
    code, out, err = r.run("--resetParams", "--loadPreset=p.state", "--savePreset=" + r.path("sub", "q.state"))
    check(code == 0, f"load and save exited {code}: {err}")
    first = ElementTree.fromstring(state_xml(r.path("p.state")))
    second = ElementTree.fromstring(state_xml(r.path("sub", "q.state")))
    check(first.tag == PRODUCTS[product]["processor"], f"root tag {first.tag}")
    check(same_parameters(first, second), "the restored state saves other parameter values")


def same_parameters(a, b):
    """Equal parameter attributes: texts exactly, numbers to float precision."""
    if set(a.attrib) != set(b.attrib):
        print("keys differ:", set(a.attrib) ^ set(b.attrib))
        return False
    for key, left in a.attrib.items():
        right = b.attrib[key]
        try:
            x, y = float(left), float(right)
        except ValueError:
            if left != right:
                print(f"{key}: {left!r} != {right!r}")
                return False
            continue
        if not (x == y or math.isclose(x, y, rel_tol=1e-6, abs_tol=1e-9) or (math.isnan(x) and math.isnan(y))):
            print(f"{key}: {left} != {right}")
            return False
    return True


@case
def not_a_state_file(r, product, other):
    with open(r.path("text.state"), "w") as f:
        f.write("no state in here")
    code, out, err = r.run("--loadPreset=text.state")
    check(code == 1, f"exit code {code}")
    check(err.startswith("Preset file is not a valid standalone state file: " + r.path("text.state") + "\n"),
          f"stderr: {err!r}")


@case
def other_product(r, product, other):
    check(other, "needs the other product's program")
    code, out, err = r.run("--savePreset=other.state", program=other)
    check(code == 0, f"the other product's --savePreset exited {code}: {err}")
    code, out, err = r.run("--loadPreset=other.state")
    check(code == 1, f"exit code {code}")
    check(err.startswith("Preset file is not compatible with this standalone app: " + r.path("other.state") + "\n"),
          f"stderr: {err!r}")


@case
def dump(r, product, other):
    info = PRODUCTS[product]
    code, out, err = r.run("--dump-param-traits", "--dump-param-traits-path=out/t.json", "--savePreset=x.state")
    check(code == 0, f"dump exited {code}: {err}")
    target = r.path("out", "t.json")
    check("Wrote parameter traits to file: " + target in err, f"log: {err!r}")
    check(not os.path.exists(r.path("x.state")), "the dump went on to the state options")
    with open(target, "rb") as f:
        raw = f.read()
    check(raw.endswith(b"}\r\n") and raw.count(b"\n") == 1, "not one line ending in CR LF")
    document = json.loads(raw)
    check(document["pluginName"] == info["name"] and document["pluginShortName"] == info["processor"], "names")
    counts = (document["floatEnumCount"], document["intEnumCount"], document["boolEnumCount"])
    check(counts == (204, 72, 86), f"slot counts {counts}")
    check((len(document["floatParams"]), len(document["intParams"]), len(document["boolParams"])) == counts,
          "entry counts")
    supported = (document["floatSupportedCount"], document["intSupportedCount"], document["boolSupportedCount"])
    check(supported == info["supported"], f"published counts {supported}")
    for kind in ("floatParams", "intParams", "boolParams"):
        for entry in document[kind]:
            if not entry["supported"]:
                check(list(entry) == ["index", "supported", "latency", "latencyDeferred", "cachedValue"],
                      f"{kind} {entry['index']}: {list(entry)}")
    check(any(not e["supported"] for e in document["floatParams"]), "no unpublished float slot")

    code, out, err = r.run("--dump-param-traits")
    check(code == 0, f"dump without path exited {code}")
    check(os.path.isfile(r.path(info["processor"] + "-param-traits.json")), "no default file in the working directory")


@case
def dump_unwritable(r, product, other):
    with open(r.path("blocker"), "w") as f:
        f.write("a file where the folder should be")
    code, out, err = r.run("--dump-param-traits", "--dump-param-traits-path=blocker/t.json")
    check(code == 1, f"exit code {code}")
    check("Failed to create parameter trait output directory: " + r.path("blocker") in err, f"log: {err!r}")


def main():
    program, product = sys.argv[2], sys.argv[3]
    other = sys.argv[4] if len(sys.argv) > 4 else None
    return run_case(CASES, "ryx-cli-", lambda function, work: function(Runner(program, work), product, other))


if __name__ == "__main__":
    sys.exit(main())
