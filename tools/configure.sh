#!/usr/bin/env bash
# Installs what is missing and configures the test build folder build/: every target, our code
# with AddressSanitizer and UndefinedBehaviorSanitizer, no benchmarks. Extra arguments go to
# CMake. Re-running it keeps an existing folder and only updates its settings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DRYX_SANITIZE=ON -DRYX_BUILD_BENCH=OFF "$@" >/dev/null
