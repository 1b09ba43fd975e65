"""The simulator for pytest suites: orvexq7sim on a free port, and the fixtures that start it.

A suite's conftest imports what it uses from here (the fixtures among them), so that every suite
starts, counts and stops simulators the same way and keeps its files in a temporary home.
"""

import os
import re
import select
import socket
import subprocess
import time
from pathlib import Path
from typing import Any, Callable, Iterator, List

import pytest

SIM = os.environ.get("ORVEXQ7SIM", "orvexq7sim")


class Simulator:
    def __init__(self, *options: str, count_commands: bool = False) -> None:
        # Counting reads the simulator's own log of each connection it served.
        self.process = subprocess.Popen(
            [SIM, "--port", "0", *options],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE if count_commands else None,
            text=True,
        )
        self._log = b""
        assert self.process.stdout is not None
        line = self.process.stdout.readline()
        match = re.match(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not match:
            self.stop()
            raise RuntimeError(f"the simulator did not start: {line!r}")
        self.port = int(match.group(1))
        self.address = f"127.0.0.1:{self.port}"

    def commands_served(self, timeout: float = 30) -> int:
        """The number of commands of the next connection to end (needs count_commands)."""
        assert self.process.stderr is not None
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

    def stop(self) -> None:
        self.process.kill()
        self.process.wait(timeout=10)


@pytest.fixture(autouse=True)
def private_folders(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    """Every test, and every program it starts, keeps its files in a temporary home."""
    home = tmp_path / "home"
    (home / "Documents").mkdir(parents=True)
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("ORVEXQ7_DOCUMENTS_DIR", str(tmp_path / "documents"))
    # The lab-wide envelope: none unless a test writes this file.
    monkeypatch.setenv("ORVEXQ7_ENVELOPE_FILE", str(tmp_path / "lab-envelope.json"))
    monkeypatch.setenv("XDG_DATA_HOME", str(home / ".local" / "share"))
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    monkeypatch.setenv("XDG_RUNTIME_DIR", str(runtime))
    monkeypatch.chdir(tmp_path)


@pytest.fixture
def simulator() -> Iterator[Callable[..., Simulator]]:
    """Starts simulators with the given options; all are stopped after the test."""
    started: List[Simulator] = []

    def start(*options: str, **keywords: Any) -> Simulator:
        sim = Simulator(*options, **keywords)
        started.append(sim)
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture
def sim(simulator: Callable[..., Simulator]) -> Simulator:
    return simulator()


@pytest.fixture
def unused_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port: int = probe.getsockname()[1]
        return port
