#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages and npm.
# Idempotent: quiet when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache lld
    juce-modules-source juce-tools
    libboost1.81-dev libsoxr-dev libfftw3-dev
    libflac-dev libvorbis-dev libogg-dev libcurl4-gnutls-dev
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
    xvfb xauth libgl1-mesa-dri ffmpeg
    libjack-jackd2-dev jackd2   # JACK for the standalone programs, and a server for its test
    fonts-material-design-icons-iconfont
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    for p in "${missing[@]}"; do
        if ! apt-cache show "$p" >/dev/null 2>&1; then
            echo "setup: package '$p' cannot be found in the configured Debian sources" >&2
            exit 1
        fi
    done
    # jackd2 asks whether to allow real-time priority: no (the tests run jackd without it).
    echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! command -v npm >/dev/null 2>&1; then
    echo "setup: npm is needed to fetch the IBM Plex Mono font (install Node.js with npm)" >&2
    exit 1
fi

# IBM Plex Mono comes from npm into a cache folder beside the checkout's build folder.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fonts="$root/.cache/third_party/fonts"
plex="$fonts/IBMPlexMono-SemiBold.ttf"
if [ ! -s "$plex" ]; then
    mkdir -p "$fonts"
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    if ! (cd "$tmp" && npm pack --silent @ibm/plex-mono@2.5.0 >/dev/null 2>&1); then
        echo "setup: the npm package @ibm/plex-mono cannot be fetched" >&2
        exit 1
    fi
    tar -xzf "$tmp"/ibm-plex-mono-*.tgz -C "$tmp"
    found="$(find "$tmp/package" -path '*complete/woff/IBMPlexMono-SemiBold.woff' | head -n 1)"
    if [ -z "$found" ]; then
        echo "setup: IBMPlexMono-SemiBold.woff is missing from the npm package" >&2
        exit 1
    fi
    python3 "$root/tools/woff_to_ttf.py" "$found" "$plex"
fi
