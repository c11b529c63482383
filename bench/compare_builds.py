#!/usr/bin/env python3
"""Runs benchmark programs of a baseline build and of a new build side by side and prints their
figures with the ratios.

    python3 bench/compare_builds.py --baseline OLD_BUILD --new NEW_BUILD BENCH [BENCH ...]
        [--core 7] [--rounds 5] [--repetitions 1] [--filter REGEX]

BENCH names a program in <build>/bench/ (e.g. ryx_bench_limiter_chain). Each round runs the
baseline program and the new one right after each other, in turns baseline first and new first,
each pinned to one core with taskset and with a fresh HOME (the programs' settings files), so
both see the same machine however busy other work keeps it. Printed per benchmark and counter:
the medians of both builds over the rounds, new / baseline, and the improvement: the median of
the rounds' own ratios, turned so that above 1 means the new build is better (faster for rates
such as x_realtime, lower for times, "worst_*" and "mean_*" fractions, bytes and page faults).
The meter benchmark against libebur128 also gives, per build, ours / libebur128 in the same run.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

# Counters where a larger value is better; every other figure is a cost (time, bytes, faults).
LARGER_IS_BETTER = ("x_realtime", "items_per_second", "bytes_per_second")
IGNORED = {"family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
           "iterations", "real_time"}


def run_once(program, core, repetitions, bench_filter):
    """Per benchmark and figure, the median over the program's repetitions."""
    with tempfile.TemporaryDirectory(prefix="ryx_compare_") as home:
        out = os.path.join(home, "out.json")
        command = ["taskset", "-c", str(core), program, f"--benchmark_repetitions={repetitions}",
                   f"--benchmark_out={out}", "--benchmark_out_format=json"]
        if bench_filter:
            command.append(f"--benchmark_filter={bench_filter}")
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, HOME=home))
        with open(out, encoding="utf-8") as f:
            entries = json.load(f)["benchmarks"]
    values = {}
    for entry in entries:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        figures = values.setdefault(entry.get("run_name", entry["name"]), {})
        for key, value in entry.items():
            if isinstance(value, (int, float)) and not isinstance(value, bool) and key not in IGNORED:
                figures.setdefault(key, []).append(float(value))
    return {name: {key: statistics.median(v) for key, v in figures.items()} for name, figures in values.items()}


def improvement(key, old, new):
    if old == 0.0 or new == 0.0:
        return None
    return new / old if key in LARGER_IS_BETTER else old / new


def peer_ratio(figures):
    """ours / libebur128 of the meter benchmark, None for other programs."""
    ours = [f["x_realtime"] for name, f in figures.items() if name.startswith("ours/") and "x_realtime" in f]
    peer = [f["x_realtime"] for name, f in figures.items() if name.startswith("libebur128/") and "x_realtime" in f]
    if len(ours) == 1 and len(peer) == 1 and peer[0] > 0.0:
        return ours[0] / peer[0]
    return None


def compare(bench, args):
    programs = {side: os.path.join(folder, "bench", bench)
                for side, folder in (("baseline", args.baseline), ("new", args.new))}
    for path in programs.values():
        if not os.access(path, os.X_OK):
            sys.exit("not found: " + path)
    rounds = []
    for r in range(args.rounds):
        order = ("baseline", "new") if r % 2 == 0 else ("new", "baseline")
        rounds.append({side: run_once(programs[side], args.core, args.repetitions, args.filter) for side in order})

    print(f"{bench}: {args.rounds} rounds on core {args.core}")
    print(f"  {'benchmark':44} {'figure':18} {'baseline':>12} {'new':>12} {'new/base':>9} {'better':>7}")
    first = rounds[0]["new"]
    for name in first:
        for key in first[name]:
            pairs = [(r["baseline"][name][key], r["new"][name][key]) for r in rounds
                     if key in r["baseline"].get(name, {}) and key in r["new"].get(name, {})]
            if not pairs:
                continue
            old = statistics.median(p[0] for p in pairs)
            new = statistics.median(p[1] for p in pairs)
            gains = [g for g in (improvement(key, o, n) for o, n in pairs) if g is not None]
            ratio = f"{new / old:9.3f}" if old else f"{'-':>9}"
            better = f"{statistics.median(gains):7.2f}" if gains else f"{'-':>7}"
            print(f"  {name[:44]:44} {key[:18]:18} {old:12.4g} {new:12.4g} {ratio} {better}")
    peers = {side: [peer_ratio(r[side]) for r in rounds] for side in ("baseline", "new")}
    if all(v is not None for values in peers.values() for v in values):
        old, new = statistics.median(peers["baseline"]), statistics.median(peers["new"])
        print(f"  {'ours / libebur128 in the same run':63} {old:12.3f} {new:12.3f} {new / old:9.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("benches", nargs="+", help="benchmark program names, e.g. ryx_bench_limiter_chain")
    parser.add_argument("--baseline", required=True, help="build folder of the baseline")
    parser.add_argument("--new", required=True, help="build folder of the new code")
    parser.add_argument("--core", type=int, default=7)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--repetitions", type=int, default=1)
    parser.add_argument("--filter", default="")
    args = parser.parse_args()
    for bench in args.benches:
        compare(bench, args)


if __name__ == "__main__":
    main()
