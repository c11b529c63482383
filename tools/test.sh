#!/usr/bin/env bash
# Installs what is missing, builds the test configuration into build/ (our code with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test once, headless under a
# virtual X display. Arguments are passed to ctest (e.g. -L engine). The last line gives the
# wall time of each phase.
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
run_tests() {
    cd "$root/build"
    xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
}
phase "tests (ASan/UBSan)" run_tests "$@"
