#!/usr/bin/env python3
"""Runs the same benchmark programs of two builds side by side and prints the ratios.

Usage:
    python3 tools/bench_side_by_side.py --base <old build folder> --new <new build folder>
        [--core 7] [--repetitions 5] [--rounds 2] [--filter REGEX] <bench> [<bench> ...]

<bench> names a program in <build folder>/bench/ (e.g. ryx_bench_gain_chain). Each round runs
the old program and then the new one, each pinned to the core with taskset and repeated
--repetitions times, so both see the same machine; the figures are medians over every
repetition of every round. Printed per benchmark and counter: the old and the new figure and
the speed-up (new / old for rates such as "x_realtime", old / new for times and for the
fractions "worst_*" and "mean_*"), above 1 when the new build is faster.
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


def collect(runs, into):
    """Adds every repetition's figures to into[name][figure] (lists)."""
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        name = run.get("run_name", run["name"])
        figures = into.setdefault(name, {})
        figures.setdefault("cpu_time", []).append(run["cpu_time"])
        for key, value in run.items():
            if key == "x_realtime" or key.startswith(SMALLER_IS_BETTER_PREFIXES):
                figures.setdefault(key, []).append(value)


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
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=2)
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
        figures = {"old": {}, "new": {}}
        for _ in range(args.rounds):
            for side in ("old", "new"):
                collect(run_once(programs[side], args.core, args.repetitions, args.filter), figures[side])

        print(f"{bench} (core {args.core}, {args.rounds} x {args.repetitions} runs each, medians)")
        print(f"  {'benchmark':<48} {'figure':<12} {'old':>12} {'new':>12} {'speed-up':>9}")
        for name, old_figures in figures["old"].items():
            new_figures = figures["new"].get(name)
            if new_figures is None:
                continue
            for figure, old_values in old_figures.items():
                if figure not in new_figures:
                    continue
                old = statistics.median(old_values)
                new = statistics.median(new_figures[figure])
                print(f"  {name:<48} {figure:<12} {old:>12.4g} {new:>12.4g} "
                      f"{speed_up(figure, old, new):>8.2f}x")
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
