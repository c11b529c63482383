#!/usr/bin/env python3
"""Lists the module's sources that compile to the same object for every product.

A product's library sees its own descriptor (RyxProduct.h) on the include path; a source that
includes it, directly or through any of the module's headers, or that includes a header the
module does not hold and the system does not provide (generated per product), is compiled per
product. Every other .cpp below the module folder is printed, one module-relative path per line,
sorted.

Usage: product_independent_sources.py <module folder>
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
# Headers of the standard library, the C library and POSIX, and of the libraries the module links.
SYSTEM = re.compile(r"^([a-z_0-9]+|[a-z_0-9]+\.h|(sys|juce_[a-z_]+|boost|pluginterfaces)/.*)$")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    module = Path(sys.argv[1]).resolve()
    files = {p.relative_to(module).as_posix(): p for p in module.rglob("*") if p.suffix in (".h", ".cpp", ".inc")}

    def includes(relative):
        """Module files that `relative` includes, and whether it includes a product-specific one."""
        found, specific = [], False
        folder = Path(relative).parent
        for bracket, name in INCLUDE.findall(files[relative].read_text(errors="replace")):
            if name.startswith("ryx_loudness/"):
                target = name[len("ryx_loudness/"):]
            else:
                target = (folder / name).as_posix()
            if target in files:
                found.append(target)
            elif bracket == '"' or not SYSTEM.match(name):
                specific = True
        return found, specific

    graph = {relative: includes(relative) for relative in files}
    specific = {relative for relative, (_, own) in graph.items() if own}
    # Product-specific headers spread to every file that includes them, until nothing changes.
    changed = True
    while changed:
        changed = False
        for relative, (found, _) in graph.items():
            if relative not in specific and any(target in specific for target in found):
                specific.add(relative)
                changed = True
    for relative in sorted(files):
        if relative.endswith(".cpp") and relative not in specific:
            print(relative)
    return 0


if __name__ == "__main__":
    sys.exit(main())
