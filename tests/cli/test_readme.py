"""Every example in README runs as written, against the simulator, and leaves nothing behind."""

import os
import re
import shlex
import subprocess
import sys

import pytest

from conftest import BUILD, Simulator
from readme_examples import ctl_examples, python_examples, simulator_lines

README_PORT = "2323"


def as_here(text, port):
    """The example with the build's folder (the clone's "build/") and the test's own port."""
    text = text.replace("build/bin/", f"{BUILD}/bin/").replace("build/python", f"{BUILD}/python")
    return re.sub(rf"\b{README_PORT}\b", str(port), text)


def test_readme_has_its_examples():
    assert len(ctl_examples()) == 1 and len(python_examples()) == 1
    assert simulator_lines()


@pytest.mark.parametrize("example", ctl_examples(), ids=lambda e: "ctl")
def test_the_command_line_example_runs_and_leaves_the_folder_as_it_was(sim, tmp_path, example):
    clone = tmp_path / "clone"
    clone.mkdir()
    done = subprocess.run(["bash", "-c", "set -euo pipefail\n" + as_here(example, sim.port)],
                          cwd=clone, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert '"address":' in done.stdout and "One mixed train" in done.stdout
    assert list(clone.iterdir()) == []


@pytest.mark.parametrize("example", python_examples(), ids=lambda e: "python")
def test_the_python_example_runs_and_leaves_the_folder_as_it_was(sim, tmp_path, example):
    clone = tmp_path / "clone"
    clone.mkdir()
    script = tmp_path / "example.py"
    script.write_text(as_here(example, sim.port), encoding="utf-8")
    env = {**os.environ, "PYTHONPATH": str(BUILD / "python")}
    done = subprocess.run([sys.executable, str(script)], cwd=clone, capture_output=True, text=True,
                          timeout=120, env=env)
    assert done.returncode == 0, done.stderr
    assert "93600000000.0" in done.stdout and "Train(type=" in done.stdout
    assert list(clone.iterdir()) == []


@pytest.mark.parametrize("line", simulator_lines())
def test_every_simulator_line_starts_a_simulator(line):
    # On a free port: the README's own is the one a person's simulator may hold.
    Simulator(*shlex.split(line)[1:], "--port", "0").stop()
