#!/usr/bin/env python3
"""Runs a standalone program's capture run and checks what it writes and returns.
Usage: capture_run.py <case> <program> <product>

Every run gets its own HOME, working directory and video folder (RYX_TEMP_RUN). Runs under
xvfb-run when there is no display: the capture run records the editor's window."""

import math
import os
import random
import re
import struct
import subprocess
import sys
import time

from e2e_cases import check, registry, run_case

CASES = {}
# Slower builds (ThreadSanitizer) stretch the programs' time limits by this factor.
TIMEOUT_SCALE = float(os.environ.get("RYX_E2E_TIMEOUT_SCALE", "1"))
MEASUREMENT_LINE = re.compile(r"^\d+,-?\d+\.\d{6},-?\d+\.\d{6},-?\d+\.\d{6},-?\d+\.\d{6},-?\d+\.\d{6}$")


case = registry(CASES)


def write_input(path, seconds, rate=48000, channels=2):
    """16-bit PCM noise with a slow level swing, so the meters have something to measure."""
    rng = random.Random(38)
    frames = bytearray()
    for n in range(int(seconds * rate)):
        level = 0.1 + 0.2 * (1 + math.sin(2 * math.pi * n / rate / 4)) / 2
        for _ in range(channels):
            frames += struct.pack("<h", int(rng.uniform(-1, 1) * level * 32767))
    data_size = len(frames)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + data_size) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * 2, channels * 2, 16))
        f.write(b"data" + struct.pack("<I", data_size))
        f.write(frames)
    return int(seconds * rate)


def wav_info(path):
    """(format tag, channels, rate, bits, frames) of a RIFF WAVE file."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"{path} is no WAV file")
    position, fmt, frames = 12, None, None
    while position + 8 <= len(data):
        tag, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes are the tag
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif tag == b"data":
            frames = size
        position += 8 + size + (size & 1)
    check(fmt is not None and frames is not None, f"{path} lacks fmt or data")
    tag, channels, rate, _, _, bits = fmt
    return tag, channels, rate, bits, frames // (channels * bits // 8)


def probe(path):
    result = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                             "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of",
                             "default=noprint_wrappers=1", path], capture_output=True, timeout=300)
    check(result.returncode == 0, f"ffprobe failed on {path}: {result.stderr.decode()}")
    return dict(line.split("=", 1) for line in result.stdout.decode().split())


class Runner:
    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.home = os.path.join(work, "home")
        self.videos = os.path.join(work, "run")
        os.makedirs(self.home)
        os.makedirs(self.videos)

    def run(self, *arguments, timeout=1400, path_prefix=None):
        env = dict(os.environ, HOME=self.home, LP_NUM_THREADS="1", RYX_TEMP_RUN=self.videos)
        env.pop("XDG_CONFIG_HOME", None)
        # The editor attaches an OpenGL context: its driver's allocations are no leaks of ours.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        if path_prefix:
            env["PATH"] = path_prefix + os.pathsep + env.get("PATH", "")
        start = time.monotonic()
        result = subprocess.run([self.program, *arguments], cwd=self.work, env=env, capture_output=True,
                                timeout=timeout * TIMEOUT_SCALE)
        self.seconds = time.monotonic() - start
        return result.returncode, result.stderr.decode("utf-8", "replace")

    def path(self, *parts):
        return os.path.join(self.work, *parts)


@case
def square_video(r, product):
    """The issue's run: 10 s of input, the square format, an optimisation and the measurements."""
    frames = write_input(r.path("in.wav"), 10.0)
    code, err = r.run("--capture", "--captureName=demo", "--inputPath=in.wav", "--outputPath=out.wav",
                      "--measurementsPath=m.csv", "--rda-square", "--load=0", "--optimize=0", "--dryWet=0.5,2,4")
    check(code == 0, f"exit code {code}: {err[-3000:]}")
    tag, channels, rate, bits, length = wav_info(r.path("out.wav"))
    check((tag, channels, rate, bits) == (3, 2, 48000, 32), f"output format {(tag, channels, rate, bits)}")
    check(length == frames, f"output has {length} samples, the input {frames}")
    with open(r.path("m.csv")) as f:
        lines = f.read().splitlines()
    check(lines, "no measurements written")
    for line in lines:
        check(MEASUREMENT_LINE.match(line), f"measurement line {line!r}")
    video = os.path.join(r.videos, "tmp.demo-rda-square.mkv")
    check(sorted(os.listdir(r.videos)) == ["tmp.demo-rda-square.mkv"], f"videos: {os.listdir(r.videos)}")
    info = probe(video)
    check(info.get("codec_name") == "hevc", f"codec {info}")
    check((info.get("width"), info.get("height")) == ("1080", "1080"), f"size {info}")
    check(info.get("r_frame_rate") == "60/1", f"rate {info}")
    check(info.get("nb_read_frames") == "600", f"frames {info}")


@case
def own_files(r, product):
    """A short run writes its program's own files: the normal format's video and the output."""
    frames = write_input(r.path("in.wav"), 1.0)
    code, err = r.run("--captureName=" + product, "--inputPath=in.wav", "--outputPath=sub.wav")
    check(code == 0, f"exit code {code}: {err[-3000:]}")
    check(wav_info(r.path("sub.wav"))[4] == frames, "output length")
    info = probe(os.path.join(r.videos, "tmp." + product + ".mkv"))
    check(info.get("nb_read_frames") == "60", f"frames {info}")
    check(int(info["width"]) % 2 == 0 and int(info["height"]) % 2 == 0, f"odd video size {info}")


@case
def refused(r, product):
    """Names with a quote, an output naming the input and an unreadable input fail with exit 1."""
    write_input(r.path("in.wav"), 0.5)
    with open(r.path("in.wav"), "rb") as f:
        original = f.read()
    with open(r.path("bad.wav"), "wb") as f:
        f.write(b"RIFF this is no audio")
    for arguments, message in [
        (["--captureName=it's", "--inputPath=in.wav", "--outputPath=out.wav"], "Capture name refused"),
        (["--capture", "--inputPath=in.wav", "--outputPath=./in.wav"], "names the input"),
        (["--capture", "--inputPath=bad.wav", "--outputPath=out.wav"], "cannot read the input"),
        (["--capture", "--inputPath=missing.wav", "--outputPath=out.wav"], "cannot read the input"),
        (["--capture", "--inputPath=in.wav", "--outputPath=nofolder/out.wav", "--novideo"], "cannot write"),
    ]:
        code, err = r.run(*arguments, timeout=180)
        check(code == 1, f"{arguments}: exit code {code}")
        check(message in err, f"{arguments}: stderr {err[-2000:]!r}")
        check(not os.path.exists(r.path("out.wav")), f"{arguments}: wrote an output")
        check(os.listdir(r.videos) == [], f"{arguments}: videos {os.listdir(r.videos)}")
    with open(r.path("in.wav"), "rb") as f:
        check(f.read() == original, "the input changed")


@case
def stalled_encoder(r, product):
    """An encoder first on PATH that stops reading ends the run within the time-outs, exit 1."""
    write_input(r.path("in.wav"), 2.0)
    stub = r.path("stub")
    os.makedirs(stub)
    with open(os.path.join(stub, "ffmpeg"), "w") as f:
        f.write("#!/bin/sh\nhead -c 1000 > /dev/null\nexec sleep 600\n")
    os.chmod(os.path.join(stub, "ffmpeg"), 0o755)
    code, err = r.run("--captureName=stall", "--inputPath=in.wav", "--outputPath=out.wav", timeout=300,
                      path_prefix=stub)
    check(code == 1, f"exit code {code}: {err[-2000:]}")
    check("the encoder accepted no data" in err, f"stderr {err[-2000:]!r}")
    check(r.seconds < 240, f"took {r.seconds:.0f} s")


def main():
    program, product = sys.argv[2], sys.argv[3]
    return run_case(CASES, "ryx-capture-", lambda function, work: function(Runner(program, work), product))


if __name__ == "__main__":
    sys.exit(main())
