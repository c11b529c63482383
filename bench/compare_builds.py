#!/usr/bin/env python3
"""Runs one benchmark program of two builds side by side and prints their figures and ratios.

The two programs run in turns (baseline, new, baseline, new, ...) pinned to one core, so that
both see the same load on a shared machine; each figure is the median of its runs.

    bench/compare_builds.py --baseline OLD_BUILD --new NEW_BUILD ryx_bench_limiter_chain \
        [--core 7] [--rounds 5] [--filter REGEX]

A counter "x_realtime" is compared per benchmark (new / baseline, above 1 = the new build is
faster). The meter benchmark against libebur128 also reports, per build, its ratio to
libebur128 in the same run (ours / libebur128).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys


def run_once(program, core, benchmark_filter):
    command = ["taskset", "-c", str(core), program, "--benchmark_format=json"]
    if benchmark_filter:
        command.append("--benchmark_filter=" + benchmark_filter)
    result = subprocess.run(command, capture_output=True, text=True, check=True)
    text = result.stdout
    # Programs may print a summary line after the JSON document.
    document = json.loads(text[text.index("{") : text.rindex("}") + 1])
    figures = {}
    for entry in document["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        if "x_realtime" in entry:
            figures.setdefault(entry["name"], []).append(float(entry["x_realtime"]))
    return {name: statistics.median(values) for name, values in figures.items()}


def peer_ratio(figures):
    """ours / libebur128 of the meter benchmark, None for other programs."""
    ours = [v for k, v in figures.items() if k.startswith("ours/")]
    peer = [v for k, v in figures.items() if k.startswith("libebur128/")]
    if len(ours) == 1 and len(peer) == 1 and peer[0] > 0:
        return ours[0] / peer[0]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", help="benchmark program name, e.g. ryx_bench_limiter_chain")
    parser.add_argument("--baseline", required=True, help="build folder of the baseline")
    parser.add_argument("--new", required=True, help="build folder of the new code")
    parser.add_argument("--core", type=int, default=7)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default="")
    args = parser.parse_args()

    programs = {
        "baseline": os.path.join(args.baseline, "bench", args.program),
        "new": os.path.join(args.new, "bench", args.program),
    }
    for path in programs.values():
        if not os.access(path, os.X_OK):
            sys.exit("not found: " + path)

    runs = {"baseline": [], "new": []}
    for _ in range(args.rounds):
        for side in ("baseline", "new"):
            runs[side].append(run_once(programs[side], args.core, args.filter))

    def median_of(side, name):
        values = [r[name] for r in runs[side] if name in r]
        return statistics.median(values) if values else None

    names = sorted(set(runs["baseline"][0]) & set(runs["new"][0]), key=list(runs["new"][0]).index)
    print(f"{args.program}: median of {args.rounds} alternating runs on core {args.core} (x real time)")
    print(f"{'benchmark':60} {'baseline':>10} {'new':>10} {'new/base':>9}")
    for name in names:
        old, new = median_of("baseline", name), median_of("new", name)
        print(f"{name:60} {old:10.1f} {new:10.1f} {new / old:9.2f}")

    peer = {side: [peer_ratio(r) for r in runs[side]] for side in runs}
    if all(v is not None for values in peer.values() for v in values):
        old, new = statistics.median(peer["baseline"]), statistics.median(peer["new"])
        print(f"{'ours / libebur128 in the same run':60} {old:10.2f} {new:10.2f} {new / old:9.2f}")


if __name__ == "__main__":
    main()
