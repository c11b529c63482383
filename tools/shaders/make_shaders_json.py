#!/usr/bin/env python3
"""Writes the editor's shader document shaders.json from the .glsl sources beside this script.

usage: make_shaders_json.py <source folder> <output file>

A line '#include "<file>"' is replaced by that file of the source folder. The six feedback
programs are feedback.glsl under DELTA_TYPE 0..5 and the four raster programs raster.glsl under
the ROTATE and FLIP constants; every other program has its own file. Every program takes the
vertex shader vertex.glsl but the history program, whose vertex shader is history_vertex.glsl. The output is rewritten
only when its text changes.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#include\s+"([^"]+)"\s*$')


def load(folder: str, name: str) -> str:
    lines = []
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        for line in f.read().splitlines():
            match = INCLUDE.match(line)
            lines.append(load(folder, match.group(1)).rstrip("\n") if match else line)
    return "\n".join(lines) + "\n"


def document(folder: str) -> dict:
    feedback = load(folder, "feedback.glsl")
    raster = load(folder, "raster.glsl")
    flags = [("false", "false"), ("true", "false"), ("false", "true"), ("true", "true")]
    return {
        "shaders": {
            "deltaShaders": ["#define DELTA_TYPE %d\n" % i + feedback for i in range(6)],
            "nodeltaShader": load(folder, "nodelta.glsl"),
            "nullShader": load(folder, "null.glsl"),
            "thresholdShader": load(folder, "threshold.glsl"),
            "overlayShader": load(folder, "overlay.glsl"),
            "panelShader": load(folder, "panel.glsl"),
            "historyShader": load(folder, "history.glsl"),
            "vertexShader": load(folder, "vertex.glsl"),
            "historyVertexShader": load(folder, "history_vertex.glsl"),
            "rasterShaders": ["#define ROTATE %s\n#define FLIP %s\n" % f + raster for f in flags],
        }
    }


def main() -> int:
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 1
    text = json.dumps(document(sys.argv[1]), indent=1) + "\n"
    out = sys.argv[2]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    if os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
