"""orvexq7ctl's habits: JSON Lines, CSV, "-" for the standard streams, named messages."""

import csv
import io
import json
import os
from pathlib import Path

import pytest

from conftest import APP, CTL, SIM, SOURCE, VERSION, run

SHIPPED = SOURCE / "resources" / "shipped" / "OrvexQ7TemporarySettings.orvexq7"


def ctl(*arguments, stdin=None):
    return run(CTL, *arguments, stdin=stdin)


def json_lines(out):
    """Each line of the output as the one object it must be."""
    lines = out.splitlines()
    assert lines and out.endswith("\n")
    return [json.loads(line) for line in lines]


PROGRAMS = [("orvexq7ctl", CTL), ("orvexq7sim", SIM), ("orvexq7", APP)]


@pytest.mark.parametrize("name, program", PROGRAMS, ids=[p[0] for p in PROGRAMS])
def test_every_program_tells_its_version_and_helps_without_a_display(name, program):
    assert run(program, "--version") == (0, f"{name} {VERSION}\n", "")
    bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                             "QT_QPA_PLATFORM")}
    code, out, err = run(program, "--help", env=bare)
    assert code == 0, err
    assert out.startswith("Usage: ") and "--version" in out


@pytest.mark.parametrize("name, program", PROGRAMS, ids=[p[0] for p in PROGRAMS])
def test_every_program_names_itself_in_its_messages(name, program):
    code, out, err = run(program, "--no-such-option")
    assert code == 1 and out == ""
    assert err == f"{name}: Unknown option 'no-such-option'.\n"


def test_several_instruments_print_json_lines_each_with_its_address(simulator):
    first, second = simulator("--serial", "712345"), simulator("--serial", "712346")
    code, out, err = ctl("--json", "--address", first.address, "--address", second.address,
                         "status")
    assert code == 0, err
    objects = json_lines(out)
    assert [o["address"] for o in objects] == [first.address, second.address]
    assert [o["serial"] for o in objects] == [712345, 712346]


def test_the_serial_number_is_a_number_in_every_object(simulator):
    sim = simulator("--serial", "712345")
    (status,) = json_lines(ctl("--port", str(sim.port), "--json", "status")[1])
    (download,) = json_lines(ctl("--port", str(sim.port), "--json", "download")[1])
    assert status["serial"] == download["SerialNumber"] == 712345
    assert status["address"] == download["address"] == sim.address


def test_describe_prints_csv_alone_with_units_in_its_header():
    code, out, err = ctl("describe", "--table", "csv", str(SHIPPED))
    assert code == 0, err
    rows = list(csv.DictReader(io.StringIO(out)))
    # The shipped settings play events 1, 2 and 3, one row each.
    assert [(row["Position"], row["Event"]) for row in rows] == [("1", "1"), ("2", "2"),
                                                                ("3", "3")]
    first = rows[0]
    assert first["Type"] == "biphasic"
    assert float(first["Dur1 (s)"]) == pytest.approx(200e-6)
    assert float(first["Amp1 (V)"]) == pytest.approx(1.0)
    assert float(first["Train Period (s)"]) == pytest.approx(0.1)
    assert first["Amp2 (V)"] == ""  # a biphasic event's second phase mirrors its first
    for row in rows:
        for column, value in row.items():
            if column.endswith(("(s)", "(V)", "(C)")) and value:
                float(value)


def test_describe_prints_a_markdown_table_alone():
    code, out, err = ctl("describe", "--table", "md", str(SHIPPED))
    assert code == 0, err
    assert out.startswith("| Block | Setting | Value |\n")
    assert all(line.startswith("|") for line in out.splitlines())


def test_dash_is_standard_output_for_download_and_input_for_the_rest(sim, tmp_path):
    port = ["--port", str(sim.port)]
    code, downloaded, err = ctl(*port, "download", "-")
    assert code == 0, err
    assert downloaded.startswith("Orvex Model Q7 Configuration File\n")
    assert not Path("-").exists()
    assert ctl(*port, "upload", "-", stdin=downloaded) == (
        0, "uploaded and verified; output started\n", "")
    assert ctl(*port, "diff", "-", stdin=downloaded)[0] == 0
    assert ctl("check", "-", stdin=downloaded)[0] == 0
    code, paragraph, err = ctl("describe", "-", stdin=downloaded)
    assert code == 0 and paragraph.startswith("One mixed train"), err
    assert ctl(*port, "upload", "-", stdin="not settings\n") == (
        5, "", "orvexq7ctl: not a configuration file: -\n")


OUTPUT_COMMANDS = [
    ("stop", ["stop"], "output stopped\n"),
    ("run", ["run"], "output started\n"),
]


@pytest.mark.parametrize("arguments, line", [c[1:] for c in OUTPUT_COMMANDS],
                         ids=[c[0] for c in OUTPUT_COMMANDS])
def test_output_commands_say_what_they_did_in_one_line(sim, arguments, line):
    assert ctl("--port", str(sim.port), *arguments) == (0, line, "")


REFUSED = [
    ("svg_for_status", ["status", "--svg", "x.svg"], "status does not take --svg"),
    ("port_for_describe", ["describe", "--port", "2", str(SHIPPED)], "describe does not take --port"),
    ("json_for_upload", ["upload", "--json", str(SHIPPED)], "upload does not take --json"),
    ("partial_for_download", ["download", "--partial"], "download does not take --partial"),
    ("table_for_log", ["log", "--table", "md"], "log does not take --table"),
]


@pytest.mark.parametrize("arguments, message", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_an_option_of_another_command_is_refused_by_name(arguments, message):
    assert ctl(*arguments) == (1, "", f"orvexq7ctl: {message}\n")
