#!/usr/bin/env python3
"""Prints the include graph of the module's folders and fails when it has a cycle.

Two graphs are checked: the top-level folders of modules/ryx_loudness (the engine as one node),
and the engine's own folders (its root and each sub-folder). An edge A -> B counts the
`#include <ryx_loudness/B/...>` (or "ryx_loudness/B/...") lines in the .h and .cpp files of A.
With --verbose every include behind an edge is listed.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

MODULE = Path(__file__).resolve().parent.parent / "modules" / "ryx_loudness"
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]ryx_loudness/([^>"]+)[>"]', re.MULTILINE)


def folder_of(path, engine_parts):
    """Node of a module-relative path: its top-level folder, or engine/<sub> for engine parts."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if engine_parts:
        if parts[0] != "engine":
            return None
        return "engine" if len(parts) == 2 else "engine/" + parts[1]
    return parts[0]


def graph(engine_parts):
    edges = defaultdict(list)
    for source in sorted(MODULE.rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        relative = source.relative_to(MODULE).as_posix()
        origin = folder_of(relative, engine_parts)
        if origin is None:
            continue
        for target_path in INCLUDE.findall(source.read_text(errors="replace")):
            target = folder_of(target_path, engine_parts)
            if target is not None and target != origin:
                edges[(origin, target)].append(f"{relative} -> {target_path}")
    return edges


def cycles(edges):
    """Strongly connected components with more than one node (Tarjan)."""
    successors = defaultdict(set)
    for origin, target in edges:
        successors[origin].add(target)
    nodes = sorted({n for edge in edges for n in edge})
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(successors[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in nodes:
        if node not in index:
            visit(node)
    return found


def main():
    verbose = "--verbose" in sys.argv[1:]
    failed = False
    for title, engine_parts in (("module folders", False), ("engine folders", True)):
        edges = graph(engine_parts)
        print(f"{title}:")
        uses = defaultdict(list)
        for (origin, target), lines in sorted(edges.items()):
            uses[origin].append(f"{target} ({len(lines)})")
        for origin in sorted(uses):
            print(f"  {origin} -> {', '.join(uses[origin])}")
            if verbose:
                for (o, _), lines in sorted(edges.items()):
                    if o == origin:
                        for line in lines:
                            print(f"      {line}")
        for component in cycles(edges):
            failed = True
            print(f"  CYCLE among {', '.join(component)}:")
            members = set(component)
            for (origin, target), lines in sorted(edges.items()):
                if origin in members and target in members:
                    print(f"    {origin} -> {target}: {lines[0]}" + (f" (+{len(lines) - 1})" if len(lines) > 1 else ""))
    print("layers: cycle found" if failed else "layers: no cycle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
