#!/usr/bin/env bash
# Installs what is missing, builds the Ryx Quelvano standalone program (optimised, in
# build-release/) and starts it. Without a display it runs under a virtual X server (xvfb-run)
# and says so. Arguments are passed to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DRYX_BUILD_TESTS=OFF -DRYX_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target ryx_gain_Standalone -j"$(nproc)"
program="$(find "$root/build-release/plugins/gain" -path '*Standalone/Ryx Quelvano' -type f | head -n 1)"
if [ -z "${DISPLAY:-}" ]; then
    echo "run: no display; starting Ryx Quelvano under a virtual X server (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
fi
exec "$program" "$@"
