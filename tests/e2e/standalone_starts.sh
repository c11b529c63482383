#!/usr/bin/env bash
# Starts a standalone program with its own HOME, checks that it comes up (stays alive and opens
# a window), then asks it to quit with SIGINT and checks that it exits cleanly with status 0.
# Runs under xvfb-run when there is no display.
set -u
program="$1"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export LP_NUM_THREADS=1

HOME="$home" "$program" >"$home/out.log" 2>&1 &
pid=$!

for _ in $(seq 1 40); do
    sleep 0.25
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended on its own during start-up:"; cat "$home/out.log"
        exit 1
    fi
done

if command -v xwininfo >/dev/null 2>&1; then
    if ! xwininfo -root -tree | grep -q '"'"$(basename "$program")"'"'; then
        echo "no window of the program was found"; xwininfo -root -tree | head -20
        kill -9 "$pid"; exit 1
    fi
fi

kill -INT "$pid"
for _ in $(seq 1 40); do
    sleep 0.25
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; status=$?
        if [ "$status" -ne 0 ]; then
            echo "the program exited with status $status:"; cat "$home/out.log"; exit 1
        fi
        echo "1 passed, 0 failed"
        exit 0
    fi
done
echo "the program did not quit within 10 s"; kill -9 "$pid"; exit 1
