#!/usr/bin/env python3
"""Runs a standalone program on a JACK server of its own and checks that a tone played into its
input comes back from its output at the gain of its chain.
Usage: standalone_jack.py <case> <program> <product> <tone client>

The server is jackd with its dummy driver at 48 kHz (real time, no sound card), under a private
server name (JACK_DEFAULT_SERVER), so that parallel runs and a user's own server do not meet. It
runs synchronously: every cycle waits for all clients (up to its time-out), so a client that is
late on a loaded machine slows the graph down instead of losing its output.
The program gets its own HOME with a settings file that selects JACK, names the tone client as
its input and output device and holds the remembered processor state; so the program connects
itself to the tone client as it does for a user who picked that device in its audio settings.
Whatever happens, the program, the client and the server are stopped before the script ends.
Runs under xvfb-run when there is no display."""

import glob
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
from xml.etree import ElementTree

from e2e_cases import Failure, check, registry, run_case, state_block, state_xml

CASES = {}
case = registry(CASES)

PRODUCTS = {"gain": "Ryx Quelvano", "contour": "Ryx Brimwell"}
TONE_CLIENT = "ryx tone"
RATE = 48000
PERIOD = 1024
TONE_HZ = 1000.0
TONE_AMPLITUDE = 0.25
# How long the tone client waits for a settled tone, start-up of the sanitized program on a
# loaded machine included; the whole run's guard lies above it and ctest's time-out above that.
CLIENT_SECONDS = 120
GUARD_SECONDS = 200
LOG_LINES = 40
# JUCE's base-64 alphabet for memory blocks in property files.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(block):
    """A memory block as JUCE's property files keep it: the size, a dot and six bits a character,
    the lowest bits first."""
    value = int.from_bytes(block, "little")
    count = (len(block) * 8 + 5) // 6
    return f"{len(block)}." + "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range(count))


def settings_file(home, product):
    name = PRODUCTS[product]
    return os.path.join(home, ".config", name, name + ".settings")


def write_settings(path, state, device):
    """The standalone holder's entries: the audio device setup, the input not muted (the tone
    client is no microphone next to a speaker) and the remembered processor state."""
    root = ElementTree.Element("PROPERTIES")
    audio = ElementTree.SubElement(root, "VALUE", name="audioSetup")
    ElementTree.SubElement(audio, "DEVICESETUP", deviceType="JACK", audioOutputDeviceName=device,
                           audioInputDeviceName=device, audioDeviceRate=str(RATE))
    ElementTree.SubElement(root, "VALUE", name="shouldMuteInput", val="0")
    ElementTree.SubElement(root, "VALUE", name="filterState", val=juce_base64(state))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ElementTree.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


class Output:
    """Collects a process's output lines on a thread; `wait_for` blocks until a line starts with
    a prefix or the process ends."""

    def __init__(self, stream):
        self.lines = []
        self.changed = threading.Condition()
        self.ended = False
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for raw in stream:
            with self.changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def wait_for(self, prefix, seconds):
        until = time.monotonic() + seconds
        with self.changed:
            while True:
                for line in self.lines:
                    if line.startswith(prefix):
                        return line
                left = until - time.monotonic()
                if self.ended or left <= 0:
                    return None
                self.changed.wait(left)

    def text(self):
        with self.changed:
            return "\n".join(self.lines)


class Runner:
    def __init__(self, program, product, client, work):
        self.program, self.product, self.client, self.work = program, product, client, work
        self.home = os.path.join(work, "home")
        os.makedirs(self.home)
        # No client starts a server of its own when ours is gone.
        self.env = dict(os.environ, HOME=self.home, LP_NUM_THREADS="1",
                        JACK_DEFAULT_SERVER=f"ryx-e2e-{os.getpid()}", JACK_NO_START_SERVER="1")
        self.env.pop("XDG_CONFIG_HOME", None)
        self.server = self.env["JACK_DEFAULT_SERVER"]
        # (name, process, Output of stdout, log path, stop signal), started in this order
        self.processes = []

    def start(self, name, arguments, capture_stdout=False, stop_signal=signal.SIGTERM):
        log_path = os.path.join(self.work, name + ".log")
        log = open(log_path, "wb")
        process = subprocess.Popen(arguments, cwd=self.work, env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE if capture_stdout else log, stderr=log,
                                   start_new_session=True)
        log.close()
        output = Output(process.stdout) if capture_stdout else None
        self.processes.append((name, process, output, log_path, stop_signal))
        return process, output

    def log(self, name):
        """The last lines a process wrote (its standard output first, when it is collected)."""
        for entry_name, _, output, log_path, _ in self.processes:
            if entry_name == name:
                with open(log_path, "rb") as f:
                    text = f.read().decode("utf-8", "replace")
                if output is not None:
                    text = output.text() + "\n" + text
                return "\n".join(text.strip().splitlines()[-LOG_LINES:])
        return ""

    def logs(self):
        return "\n".join(f"--- {entry[0]}:\n{self.log(entry[0])}" for entry in self.processes)

    def stop_all(self):
        """Newest first, each with its own signal: the program and the client leave the server
        before it stops (a server that has to wait for a vanished client takes twice its
        time-out). What a killed server leaves in /dev/shm under its name goes too."""
        for _, process, _, _, stop_signal in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, stop_signal)
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        for leftover in glob.glob(f"/dev/shm/jack*_{glob.escape(self.server)}_*"):
            os.remove(leftover)


def guarded(seconds):
    """Raises Failure in the main thread when the run takes longer than `seconds`."""
    def expire(signum, frame):
        raise Failure(f"the run did not end within {seconds} s")
    signal.signal(signal.SIGALRM, expire)
    signal.alarm(seconds)


@case
def tone_at_the_chains_gain(r):
    # Quelvano -10 dB in the compensated gain mode at a fixed reference level (adaptive SPL off):
    # the contours meet their phon level at 1 kHz, so a 1 kHz tone loses 10 dB on both channels.
    settings = {"quelvanoV3": "-10.0", "quelvanoModeV2": "0", "adaptiveSPL": "0"}
    expected_db, tolerance_db = -10.0, 0.1

    check(shutil.which("jackd") is not None, "jackd is missing (tools/setup.sh installs jackd2)")
    guarded(GUARD_SECONDS)

    # The server comes up while the program writes its default state.
    r.start("jackd", ["jackd", "--no-realtime", "--sync", "--timeout", "10000",
                      "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
    saved = subprocess.run([r.program, "--savePreset=default.state"], cwd=r.work, env=r.env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=GUARD_SECONDS)
    check(saved.returncode == 0, f"--savePreset exited {saved.returncode}: {saved.stderr.decode()}")
    with open(os.path.join(r.work, "default.state"), "rb") as f:
        state = ElementTree.fromstring(state_xml(f.read(), "the saved default state"))
    for key, value in settings.items():
        check(key in state.attrib, f"the saved state has no {key}")
        state.set(key, value)
    write_settings(settings_file(r.home, r.product),
                   state_block(ElementTree.tostring(state, encoding="unicode")), TONE_CLIENT)

    _, client_output = r.start("client", [r.client, TONE_CLIENT, str(TONE_HZ), str(TONE_AMPLITUDE),
                                          str(CLIENT_SECONDS)], capture_stdout=True)
    check(client_output.wait_for("ready", CLIENT_SECONDS) is not None, "the tone client did not come up")
    program, _ = r.start("program", [r.program], stop_signal=signal.SIGINT)

    result = client_output.wait_for("gain ", CLIENT_SECONDS + 10)
    check(result is not None, "no settled tone came back")
    check(program.poll() is None, "the program ended while playing")
    print(result)
    gains = [float(v) for v in result.split()[1:3]]
    for channel, gain in enumerate(gains, 1):
        check(abs(gain - expected_db) <= tolerance_db,
              f"channel {channel} came back at {gain:.3f} dB, the chain gives {expected_db} dB")

    # The program leaves the server as a user's quit would: cleanly, exit code 0.
    os.killpg(program.pid, signal.SIGINT)
    try:
        code = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not quit within 60 s")
    check(code == 0, f"the program exited with {code}")


def main():
    program, product, client = os.path.abspath(sys.argv[2]), sys.argv[3], os.path.abspath(sys.argv[4])

    def run(function, work):
        r = Runner(program, product, client, work)
        try:
            function(r)
        except Failure as failure:
            signal.alarm(0)
            r.stop_all()
            raise Failure(f"{failure}\n{r.logs()}") from None
        finally:
            signal.alarm(0)
            r.stop_all()

    return run_case(CASES, "ryx-jack-", run)


if __name__ == "__main__":
    sys.exit(main())
