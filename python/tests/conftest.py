"""The simulator as a fixture: orvexq7sim on a free port, for one test."""

import os
import subprocess
import sys
from pathlib import Path

# The shared fixtures live beside the C++ tests' support code.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from simulator_fixtures import (  # noqa: E402,F401  (fixtures are found by name)
    SIM,
    Simulator,
    private_folders,
    sim,
    simulator,
    unused_port,
)

CTL = os.environ.get("ORVEXQ7CTL", "orvexq7ctl")
DEFAULT_PIN = int(os.environ.get("ORVEXQ7_DEFAULT_PIN", "1234"))


def run_ctl(port, *arguments):
    """orvexq7ctl against the port, as (exit code, stdout, stderr)."""
    done = subprocess.run(
        [CTL, "--port", str(port), *arguments], capture_output=True, text=True, timeout=60
    )
    return done.returncode, done.stdout, done.stderr
