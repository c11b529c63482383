#!/usr/bin/env python3
"""Runs the same benchmark programs of two builds side by side and prints the speed-ups.

Usage:
    python3 tools/bench_side_by_side.py --base <old build folder> --new <new build folder>
        [--core 7] [--repetitions 3] [--rounds 6] [--filter REGEX] <bench> [<bench> ...]

<bench> names a program in <build folder>/bench/ (e.g. ryx_bench_gain_chain). Each round runs
the old program and the new one right after each other (in turns old first and new first), each
pinned to the core with taskset and repeated --repetitions times, so both see the same machine.
Printed per benchmark and counter: the medians of the old and the new figures over all rounds,
and the speed-up as the median of the rounds' own speed-ups (new / old for rates such as
"x_realtime", old / new for times and for the fractions "worst_*" and "mean_*"), above 1 when
the new build is faster. Pairing the runs of a round keeps a machine that other work shares
from deciding the ratio.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

# Counters where a smaller value is better; every other counter is a rate.
SMALLER_IS_BETTER_PREFIXES = ("worst_", "mean_")


def run_once(program, core, repetitions, bench_filter):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    command = ["taskset", "-c", str(core), program, f"--benchmark_repetitions={repetitions}",
               f"--benchmark_out={path}", "--benchmark_out_format=json"]
    if bench_filter:
        command.append(f"--benchmark_filter={bench_filter}")
    try:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(path, encoding="utf-8") as f:
            return json.load(f)["benchmarks"]
    finally:
        os.unlink(path)


def collect(runs):
    """The round's figures: per benchmark and counter, the median over the repetitions."""
    values = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        figures = values.setdefault(run.get("run_name", run["name"]), {})
        figures.setdefault("cpu_time", []).append(run["cpu_time"])
        for key, value in run.items():
            if key == "x_realtime" or key.startswith(SMALLER_IS_BETTER_PREFIXES):
                figures.setdefault(key, []).append(value)
    return {name: {figure: statistics.median(v) for figure, v in figures.items()}
            for name, figures in values.items()}


def speed_up(figure, old, new):
    if old == 0 or new == 0:
        return float("nan")
    if figure == "cpu_time" or figure.startswith(SMALLER_IS_BETTER_PREFIXES):
        return old / new
    return new / old


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--base", required=True, help="old build folder (holds bench/)")
    parser.add_argument("--new", required=True, help="new build folder (holds bench/)")
    parser.add_argument("--core", type=int, default=7)
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--filter", default="")
    parser.add_argument("benches", nargs="+")
    args = parser.parse_args()

    for bench in args.benches:
        programs = {side: os.path.join(folder, "bench", bench)
                    for side, folder in (("old", args.base), ("new", args.new))}
        missing = [p for p in programs.values() if not os.access(p, os.X_OK)]
        if missing:
            print(f"{bench}: no program at {', '.join(missing)}", file=sys.stderr)
            return 1
        rounds = []
        for r in range(args.rounds):
            sides = ("old", "new") if r % 2 == 0 else ("new", "old")
            rounds.append({side: collect(run_once(programs[side], args.core, args.repetitions, args.filter))
                           for side in sides})

        print(f"{bench} (core {args.core}, {args.rounds} rounds of {args.repetitions} runs each)")
        print(f"  {'benchmark':<48} {'figure':<12} {'old':>12} {'new':>12} {'speed-up':>9}")
        for name, old_figures in rounds[0]["old"].items():
            for figure in old_figures:
                pairs = [(r["old"][name][figure], r["new"][name][figure]) for r in rounds
                         if figure in r["old"].get(name, {}) and figure in r["new"].get(name, {})]
                if not pairs:
                    continue
                old = statistics.median(p[0] for p in pairs)
                new = statistics.median(p[1] for p in pairs)
                ratio = statistics.median(speed_up(figure, o, n) for o, n in pairs)
                print(f"  {name:<48} {figure:<12} {old:>12.4g} {new:>12.4g} {ratio:>8.2f}x")
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
