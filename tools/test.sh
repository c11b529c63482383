#!/usr/bin/env bash
# Installs what is missing, builds the test configuration into build/ (our code with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test once, headless under a
# virtual X display; then builds the gain product's suites without a GUI and the limiter suite
# into build-tsan/ (our code and JUCE with ThreadSanitizer) and runs them again there. Arguments
# are passed to every ctest run (e.g. -L engine). RYX_TSAN_PHASE=0 leaves the ThreadSanitizer
# run out. The last line gives the wall time of each phase.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

start=$(date +%s)
phases=""
trap 'echo "ci phases:$phases total $(($(date +%s) - start)) s"' EXIT
phase() { # phase <name> <command>...: runs the command and notes its wall time
    local name="$1" begin rc=0
    shift
    begin=$(date +%s)
    "$@" || rc=$?
    phases="$phases $name $(($(date +%s) - begin)) s,"
    return $rc
}

# The module's folders include each other only downwards (README, Layout).
phase layers python3 "$root/tools/check_layers.py"
phase setup bash "$root/tools/setup.sh"
phase configure bash "$root/tools/configure.sh"
phase build cmake --build "$root/build" -j"$(nproc)"

# Sanitizer settings for every test: leaks are errors and any report ends the process; leaks
# that system libraries keep until exit are listed in tools/lsan.supp.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
headless_ctest() { # headless_ctest <ctest arguments>...: in the current build folder
    xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j"$(nproc)" "$@"
}
run_tests() {
    cd "$root/build"
    headless_ctest --no-tests=error "$@"
}
phase "tests (ASan/UBSan)" run_tests "$@"

[ "${RYX_TSAN_PHASE:-1}" = "0" ] && exit 0

# ThreadSanitizer: any report fails the test that made it; tools/tsan.supp lists what lies wholly
# outside our code. What ryx_core_tests builds: the gain product's suites without a GUI and its
# self tests, and the limiter product's own suite.
phase "tsan configure" bash "$root/tools/configure.sh" tsan
phase "tsan build" cmake --build "$root/build-tsan" -j"$(nproc)" --target ryx_core_tests
export TSAN_OPTIONS="suppressions=$root/tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=3"
run_tsan_tests() {
    cd "$root/build-tsan"
    # The tests of ryx_core_tests carry the label `core`; arguments narrow the selection further
    # (a second -L must match as well), and may leave no test there (-L e2e): only the full run
    # insists on tests.
    local empty=error
    [ $# -gt 0 ] && empty=ignore
    headless_ctest --no-tests=$empty -L '^core$' "$@"
}
phase "tests (TSan)" run_tsan_tests "$@"
