#!/usr/bin/env bash
# Installs what is missing, builds the test configuration into build/ and runs every test
# (headless: under a virtual X display). Then builds the DSP and framework tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer into build/sanitize/ and runs them there.
# Arguments are passed to the first ctest run (e.g. -L engine); RYX_SKIP_SANITIZE=1 skips the
# second run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/configure.sh"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
cmake --build "$root/build" -j"$(nproc)"
(
    cd "$root/build"
    xvfb-run -a -s "-screen 0 1280x800x24" \
        ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
)

if [ "${RYX_SKIP_SANITIZE:-0}" = "1" ]; then
    exit 0
fi
san="$root/build/sanitize"
if [ ! -f "$san/build.ninja" ]; then
    cmake -S "$root" -B "$san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        -DRYX_SANITIZE=ON -DRYX_BUILD_DELIVERABLES=OFF -DRYX_BUILD_BENCH=OFF >/dev/null
fi
targets=$(cmake --build "$san" --target help | sed -n 's/^\(ryx_tests_\(framework\|engine\|contour\|limiter\)_[a-z]*\):.*/\1/p')
cmake --build "$san" -j"$(nproc)" --target $targets
cd "$san"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure --no-tests=error -j"$(nproc)" -L 'framework|engine|contour|limiter'
