#!/usr/bin/env bash
# Installs what is missing and configures a test build folder:
#   configure.sh [args]       build/: every target, our code with AddressSanitizer and
#                             UndefinedBehaviorSanitizer, no benchmarks;
#   configure.sh tsan [args]  build-tsan/: our code and JUCE with ThreadSanitizer, no
#                             deliverables and no benchmarks (target ryx_core_tests builds the
#                             suites without a GUI).
# Extra arguments go to CMake. Re-running it keeps an existing folder and only updates its
# settings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="$root/build"
flavour=(-DRYX_SANITIZE=ON -DRYX_TSAN=OFF)
if [ "${1:-}" = "tsan" ]; then
    shift
    folder="$root/build-tsan"
    flavour=(-DRYX_SANITIZE=OFF -DRYX_TSAN=ON -DRYX_BUILD_DELIVERABLES=OFF)
fi
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    "${flavour[@]}" -DRYX_BUILD_BENCH=OFF "$@" >/dev/null
