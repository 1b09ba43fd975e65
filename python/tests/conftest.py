"""The simulator as a fixture: orvexq7sim on a free port, for one test."""

import os
import re
import select
import subprocess
import time

import pytest

SIM = os.environ.get("ORVEXQ7SIM", "orvexq7sim")
CTL = os.environ.get("ORVEXQ7CTL", "orvexq7ctl")
DEFAULT_PIN = int(os.environ.get("ORVEXQ7_DEFAULT_PIN", "1234"))


class Simulator:
    def __init__(self, *options, count_commands=False):
        # Counting reads the simulator's own log of each connection it served.
        self.process = subprocess.Popen(
            [SIM, "--port", "0", *options],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE if count_commands else None,
            text=True,
        )
        self._log = b""
        line = self.process.stdout.readline()
        match = re.match(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not match:
            self.stop()
            raise RuntimeError(f"the simulator did not start: {line!r}")
        self.port = int(match.group(1))

    def commands_served(self, timeout=30):
        """The number of commands of the next connection to end (needs count_commands)."""
        pattern = re.compile(rb"client disconnected after (\d+) commands\n")
        deadline = time.monotonic() + timeout
        while not (found := pattern.search(self._log)):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stderr], [], [], left)[0]:
                raise AssertionError("the simulator did not report a connection's end")
            chunk = os.read(self.process.stderr.fileno(), 4096)
            if not chunk:
                raise AssertionError("the simulator ended")
            self._log += chunk
        self._log = self._log[found.end():]
        return int(found.group(1))

    def stop(self):
        self.process.kill()
        self.process.wait(timeout=10)


@pytest.fixture(autouse=True)
def private_folders(tmp_path, monkeypatch):
    """Every test, and every tool it starts, keeps its files in a temporary home."""
    home = tmp_path / "home"
    (home / "Documents").mkdir(parents=True)
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("ORVEXQ7_DOCUMENTS_DIR", str(tmp_path / "documents"))
    # The lab-wide envelope: none unless a test writes this file.
    monkeypatch.setenv("ORVEXQ7_ENVELOPE_FILE", str(tmp_path / "lab-envelope.json"))


@pytest.fixture
def simulator():
    """Starts simulators with the given fault options; all are stopped after the test."""
    started = []

    def start(*options, **keywords):
        sim = Simulator(*options, **keywords)
        started.append(sim)
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture
def sim(simulator):
    return simulator()


@pytest.fixture
def unused_port():
    import socket

    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run_ctl(port, *arguments):
    """orvexq7ctl against the port, as (exit code, stdout, stderr)."""
    done = subprocess.run(
        [CTL, "--port", str(port), *arguments], capture_output=True, text=True, timeout=60
    )
    return done.returncode, done.stdout, done.stderr
