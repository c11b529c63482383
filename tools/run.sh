#!/usr/bin/env bash
# Installs what is missing, builds the Ryx Quelvano standalone program and starts it.
# Without a display it runs under a virtual X server (xvfb-run) and says so.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/configure.sh"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
cmake --build "$root/build" --target ryx_gain_Standalone -j"$(nproc)"
program="$(find "$root/build/plugins/gain" -path '*Standalone/Ryx Quelvano' -type f | head -n 1)"
if [ -z "${DISPLAY:-}" ]; then
    echo "run: no display; starting Ryx Quelvano under a virtual X server (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
fi
exec "$program" "$@"
