"""The programs as their users run them: paths, a simulator and private folders for every test."""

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
APP = os.environ.get("ORVEXQ7APP", "orvexq7")
VERSION = os.environ.get("ORVEXQ7_VERSION", "")
SOURCE = Path(os.environ.get("ORVEXQ7_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("ORVEXQ7_BUILD_DIR", SOURCE / "build"))


def run(program, *arguments, stdin=None, env=None):
    """A program's run as (exit code, stdout, stderr)."""
    done = subprocess.run(
        [program, *arguments],
        input=stdin,
        capture_output=True,
        text=True,
        timeout=60,
        env=env,
    )
    return done.returncode, done.stdout, done.stderr
