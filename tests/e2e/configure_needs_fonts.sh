#!/usr/bin/env bash
# Configuring without the fonts that tools/setup.sh fetches stops with a message that names each
# missing font and the command that fetches them.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty"

status=0
output="$(cmake -S "$source_dir" -B "$work/build" -G Ninja -DRYX_BUILD_TESTS=OFF -DRYX_BUILD_BENCH=OFF \
    -DRYX_BUILD_DELIVERABLES=OFF "-DRYX_THIRD_PARTY_DIR=$work/empty" \
    "-DRYX_ICON_FONT_FILE=$work/no-icons.ttf" 2>&1)" || status=$?
# CMake wraps its messages at spaces.
message="$(echo "$output" | tr -s '[:space:]' ' ')"
if [[ $status -eq 0 ]]; then
    echo "configured although both fonts are missing"
    exit 1
fi
for expected in "$work/empty/fonts/IBMPlexMono-SemiBold.ttf" "$work/no-icons.ttf" "bash tools/setup.sh"; do
    if [[ "$message" != *"$expected"* ]]; then
        echo "the message does not name $expected:"
        echo "$output" | tail -n 20
        exit 1
    fi
done
echo "stopped, naming both fonts and the setup command"
