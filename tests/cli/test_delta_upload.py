"""upload --changed: only what the instrument holds differently is sent and read back."""

import json
import os

from conftest import CTL, run

HEADER = "Orvex Model Q7 Configuration File\n"


def download(sim, path):
    code, _, err = run(CTL, "--address", sim.address, "download", str(path))
    assert code == 0, err
    return sim.commands_served()


def with_train_delay(source, target, delay):
    settings = json.loads(source.read_text(encoding="utf-8")[len(HEADER):])
    settings["Train"]["Delay"] = delay
    target.write_text(HEADER + json.dumps(settings, indent=4), encoding="utf-8")


def test_a_changed_upload_sends_about_half_of_a_whole_one(simulator, tmp_path):
    sim = simulator(count_commands=True)
    held, changed = tmp_path / "held.orvexq7", tmp_path / "changed.orvexq7"
    reading = download(sim, held)
    with_train_delay(held, changed, 7000)

    code, out, err = run(CTL, "--address", sim.address, "upload", "--changed", str(changed))
    assert code == 0, err
    assert "uploaded and verified" in out
    delta = sim.commands_served()
    code, _, err = run(CTL, "--address", sim.address, "upload", str(changed))
    assert code == 0, err
    whole = sim.commands_served()

    # One read of every setting, then the one write, its read and the start.
    assert reading <= delta <= reading + 6
    assert delta < whole * 0.6
    back = tmp_path / "back.orvexq7"
    download(sim, back)
    assert json.loads(back.read_text(encoding="utf-8")[len(HEADER):])["Train"]["Delay"] == 7000
    code, out, _ = run(CTL, "--address", sim.address, "status")
    assert "active: Generating pulses" in out.splitlines()

    log = os.path.join(os.environ["ORVEXQ7_DOCUMENTS_DIR"], "operator-log.jsonl")
    uploads = [e for e in map(json.loads, open(log, encoding="utf-8")) if e["action"] == "upload"]
    assert uploads[0]["outcome"] == "delta: 1 setting"


def test_changed_and_partial_do_not_go_together(sim, tmp_path):
    held = tmp_path / "held.orvexq7"
    code, _, err = run(CTL, "--address", sim.address, "download", str(held))
    assert code == 0, err
    code, _, err = run(CTL, "--address", sim.address, "upload", "--changed", "--partial", str(held))
    assert code == 1
    assert err == "orvexq7ctl: --changed and --partial do not go together\n"
