"""One operator log: the application, the tool and Python all write it, and the tool reads it."""

import json
import os
import subprocess

import orvexq7
from conftest import APP, CTL, run


def test_every_front_end_writes_the_one_log_and_the_tool_reads_it_back(sim, tmp_path):
    # The application connects, checks the instrument once and quits after its first screen.
    shot = tmp_path / "first.png"
    done = subprocess.run(
        [APP, "--connect", sim.address, "--screenshot", str(shot)], capture_output=True,
        text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    code, _, err = run(CTL, "--address", sim.address, "stop")
    assert code == 0, err
    with orvexq7.connect("127.0.0.1", port=sim.port) as inst:
        inst.status()

    log = os.path.join(os.environ["ORVEXQ7_DOCUMENTS_DIR"], "operator-log.jsonl")
    entries = [json.loads(line) for line in open(log, encoding="utf-8")]
    by_front_end = {entry["front end"] for entry in entries}
    assert by_front_end == {"app", "cli", "python"}
    for entry in entries:
        assert entry["address"] == sim.address
        assert entry["serial"] == "712345"
    # The tool logs the instrument under the name the application gave it.
    assert {e["instrument"] for e in entries if e["front end"] == "cli"} == {"Orvex Q7 - 1"}

    code, out, _ = run(CTL, "log", "--front-end", "python")
    assert code == 0
    lines = out.splitlines()
    assert lines and all("  python  " in line for line in lines)
    assert any("status: answered" in line for line in lines)
