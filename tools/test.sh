#!/usr/bin/env bash
# Installs what is missing, builds the test configuration into build/ and runs every test
# (headless: under a virtual X display).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/configure.sh"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
cmake --build "$root/build" -j"$(nproc)"
cd "$root/build"
xvfb-run -a -s "-screen 0 1280x800x24" \
    ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
