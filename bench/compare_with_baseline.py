#!/usr/bin/env python3
"""Runs benchmarks of a baseline build and of a new build side by side, each pinned to one core,
and prints every counter of both with the ratio new / baseline.

    python3 bench/compare_with_baseline.py BASE_BUILD NEW_BUILD BENCH... [--core 7] [--repetitions 5]

BENCH is a benchmark program's name (ryx_bench_instance_memory) found in <build>/bench/. The
two builds run in turn, repetition by repetition, so that a busy machine slows both alike; a
figure is the median of the repetitions (counts and resident sizes repeat; timings vary)."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def run(program, core):
    home = tempfile.mkdtemp(prefix="ryx_compare_home")
    env = dict(os.environ, HOME=home)
    out = subprocess.run(["taskset", "-c", str(core), program, "--benchmark_format=json"],
                         capture_output=True, text=True, env=env, check=True).stdout
    figures = {}
    for entry in json.loads(out)["benchmarks"]:
        for key, value in entry.items():
            if isinstance(value, (int, float)) and key not in ("family_index", "per_family_instance_index",
                                                                "repetitions", "repetition_index", "threads",
                                                                "iterations"):
                figures[(entry["name"], key)] = float(value)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("benches", nargs="+")
    parser.add_argument("--core", type=int, default=7)
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()

    print(f"{'benchmark':<46} {'figure':<20} {'baseline':>12} {'new':>12} {'new/base':>9}")
    for bench in args.benches:
        runs = {"base": [], "new": []}
        for _ in range(args.repetitions):
            for side in ("base", "new"):
                program = os.path.join(getattr(args, side), "bench", bench)
                if not os.path.exists(program):
                    sys.exit(f"missing {program}")
                runs[side].append(run(program, args.core))
        keys = sorted(set(runs["base"][0]) | set(runs["new"][0]))
        for key in keys:
            values = {side: [r[key] for r in runs[side] if key in r] for side in runs}
            base = statistics.median(values["base"]) if values["base"] else float("nan")
            new = statistics.median(values["new"]) if values["new"] else float("nan")
            ratio = new / base if base not in (0.0,) and base == base else float("nan")
            print(f"{key[0]:<46} {key[1]:<20} {base:>12.4g} {new:>12.4g} {ratio:>9.3f}")


if __name__ == "__main__":
    main()
