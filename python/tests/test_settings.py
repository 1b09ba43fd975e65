"""Settings without an instrument: names, clamps on assignment, files."""

import copy
import json
import os
import pickle
import subprocess

import pytest

import orvexq7
from conftest import CTL


def test_blocks_carry_the_models_names_and_defaults():
    s = orvexq7.Settings()
    assert s.train.type == "mixed"
    assert s.train.offset_or_hold == "hold"
    assert s.config.mode == "intVolt"
    assert s.events[1].type == "biphasic"
    assert s.events[20].number == 20
    assert len(s.events) == 20 and [e.number for e in s.events] == list(range(1, 21))
    assert len(s.event_list.mixed) == 20
    with pytest.raises(IndexError):
        s.events[0]


CLAMPS = [
    ("train_quantity", lambda s: s.train, "quantity", 0, 1),
    ("event_delay_beyond_26_hours", lambda s: s.events[2], "delay", 1e12, 93600000000.0),
    ("uniform_event_number", lambda s: s.event_list, "uniform", 25, 20),
]


@pytest.mark.parametrize("block, name, given, kept", [c[1:] for c in CLAMPS],
                         ids=[c[0] for c in CLAMPS])
def test_assignment_clamps_as_the_instrument_does(block, name, given, kept):
    s = orvexq7.Settings()
    setattr(block(s), name, given)
    assert getattr(block(s), name) == kept


def test_a_biphasic_events_second_phase_follows_the_first():
    s = orvexq7.Settings()
    s.events[3].dur1 = 2500
    s.events[3].dur2 = 100
    assert s.events[3].dur2 == 2500


def test_assignment_is_the_screens_edit_with_what_follows_from_it():
    s = orvexq7.Settings()
    s.events[2].amp1 = 3000000
    assert s.events[2].amp2 == -3000000  # a biphasic pulse mirrors its first phase
    s.train.type = "uniform"
    s.event_list.uniform = 2
    s.events[2].quantity = 3
    s.config.auto = "count"  # the train becomes as long as its events
    assert (s.train.quantity, s.train.dur, s.train.period) == (1, 31000, 31000)
    s.config.mode = "intCurrent"  # a volt does not fit the current range
    assert s.events[2].amp1 == 100000
    s.config.mode = "intVolt"  # and comes back as it was
    assert s.events[2].amp1 == 3000000


def test_assignment_refuses_what_the_setting_cannot_hold():
    s = orvexq7.Settings()
    with pytest.raises(ValueError, match="type takes one of: .*monophasic"):
        s.events[1].type = "triphasic"
    assert s.events[1].type == "biphasic"
    for value in ("soon", True):
        with pytest.raises(TypeError, match="delay takes a number"):
            s.train.delay = value
    with pytest.raises(AttributeError):
        s.train.nonsense = 1


def test_mixed_slots_are_event_numbers_or_none():
    s = orvexq7.Settings()
    s.event_list.mixed = [1, 2, None, 4]
    assert s.event_list.mixed[:5] == [1, 2, None, 4, None]
    with pytest.raises(ValueError):
        s.event_list.mixed = [1] * 21


def test_save_and_load_round_trip(tmp_path):
    s = orvexq7.Settings()
    s.description = "pilot"
    s.train.delay = 7000
    s.events[4].amp1 = 250000
    s.event_list.mixed = [4, 1]
    path = tmp_path / "pilot.orvexq7"
    s.save(str(path))
    loaded = orvexq7.load(str(path))
    assert loaded == s
    assert loaded.differences(s) == []
    assert loaded.description == "pilot"
    assert loaded.to_dict() == s.to_dict()
    assert path.read_text().startswith("Orvex Model Q7 Configuration File")


def test_paths_may_be_path_like(tmp_path):
    s = orvexq7.Settings()
    s.train.delay = 7000
    path = tmp_path / "pilot.orvexq7"
    s.save(path)
    assert orvexq7.load(path) == s
    assert orvexq7.load(os.fsencode(path)) == s


def test_a_missing_file_is_file_not_found(tmp_path):
    missing = tmp_path / "missing.orvexq7"
    with pytest.raises(FileNotFoundError, match="^no such file: .*missing.orvexq7$"):
        orvexq7.load(missing)
    with pytest.raises(orvexq7.NotConfigurationFile):
        orvexq7.load(missing)


def pilot():
    s = orvexq7.Settings()
    s.description = "pilot"
    s.serial_number = 712345
    s.config.mode = "intCurrent"
    s.train.delay = 7000
    s.events[4].type = "ramp"
    s.events[4].amp2 = 2500
    s.event_list.mixed = [4, 1, None, 4]
    return s


COPIES = [
    ("copy_method", lambda s: s.copy()),
    ("copy_copy", copy.copy),
    ("deepcopy", copy.deepcopy),
    ("pickle", lambda s: pickle.loads(pickle.dumps(s))),
    ("dict", lambda s: orvexq7.Settings.from_dict(s.to_dict())),
    ("json_of_the_dict", lambda s: orvexq7.Settings.from_dict(json.loads(json.dumps(s.to_dict())))),
]


@pytest.mark.parametrize("make", [c[1] for c in COPIES], ids=[c[0] for c in COPIES])
def test_every_copy_holds_the_same_settings_and_is_independent(make):
    s = pilot()
    other = make(s)
    assert other == s and other.to_dict() == s.to_dict()
    assert other.description == "pilot" and other.serial_number == 712345
    other.train.delay = 8000
    assert s.train.delay == 7000


def test_the_dict_holds_the_attribute_names():
    d = pilot().to_dict()
    assert d["description"] == "pilot"
    assert d["config"]["mode"] == "intCurrent"
    assert d["train"]["delay"] == 7000
    assert d["events"][4]["amp2"] == 2500
    assert d["event_list"]["mixed"][:5] == [4, 1, None, 4, None]
    assert sorted(d["events"]) == list(range(1, 21))
    assert set(d["train"]) == {p for p in dir(orvexq7.Train) if not p.startswith("_")}


def test_from_dict_keeps_defaults_clamps_and_refuses_what_no_setting_takes():
    s = orvexq7.Settings.from_dict({"train": {"delay": 1e12}, "events": {"2": {"quantity": 0}}})
    assert s.train.delay == 93600000000.0
    assert s.events[2].quantity == 1
    assert s.events[1].type == orvexq7.Settings().events[1].type
    with pytest.raises(ValueError, match="no setting train.nonsense"):
        orvexq7.Settings.from_dict({"train": {"nonsense": 1}})
    with pytest.raises(ValueError, match="type takes one of"):
        orvexq7.Settings.from_dict({"events": {1: {"type": "triphasic"}}})
    with pytest.raises(TypeError, match="delay takes a number"):
        orvexq7.Settings.from_dict({"train": {"delay": "soon"}})
    with pytest.raises(IndexError):
        orvexq7.Settings.from_dict({"events": {21: {}}})


def test_repr_shows_every_setting():
    s = pilot()
    assert repr(s.train).startswith("Train(type='mixed', delay=7000.0, ")
    assert repr(s.events[4]).startswith("Event(number=4, type='ramp', ")
    assert "mixed=[4, 1, None, 4, None" in repr(s.event_list)
    text = repr(s)
    assert text.startswith("Settings(instrument_name=")
    assert "description='pilot'" in text and "serial_number=712345" in text
    assert repr(s.train) in text and repr(s.events[20]) in text
    assert type(s).__module__ == "orvexq7" and type(s.train).__module__ == "orvexq7"


UNITS = [
    ("train_delay", orvexq7.Train, "delay", "µs"),
    ("train_level", orvexq7.Train, "level", "µV (µA in the intCurrent mode)"),
    ("event_amplitude", orvexq7.Event, "amp1", "µV (µA in the intCurrent mode)"),
    ("event_frequency", orvexq7.Event, "frequency", "Hz"),
]


@pytest.mark.parametrize("block, name, unit", [u[1:] for u in UNITS], ids=[u[0] for u in UNITS])
def test_help_gives_each_settings_unit(block, name, unit):
    assert unit in getattr(block, name).__doc__


def test_copies_are_independent_and_differences_name_the_setting():
    s = orvexq7.Settings()
    other = s.copy()
    other.train.delay = 7000
    assert other != s
    assert [d[:2] for d in s.differences(other)] == [("Train", "Delay")]
    assert s.train.delay == 5000


def test_loading_another_file_raises(tmp_path):
    path = tmp_path / "notes.orvexq7"
    path.write_text("not settings\n")
    with pytest.raises(orvexq7.NotConfigurationFile, match="^not a configuration file: "):
        orvexq7.load(str(path))


@pytest.mark.parametrize("mode", ["intVolt", "intCurrent"])
def test_describe_matches_the_tools_paragraph(tmp_path, mode):
    s = orvexq7.Settings()
    s.config.mode = mode
    s.events[1].amp2 = -s.events[1].amp1 / 2
    s.event_list.mixed = [1]
    path = tmp_path / "described.orvexq7"
    s.save(str(path))
    done = subprocess.run(
        [CTL, "describe", str(path)],
        capture_output=True,
        text=True,
        timeout=60,
        env={**os.environ, "ORVEXQ7_DOCUMENTS_DIR": str(tmp_path)},
    )
    assert done.returncode == 0, done.stderr
    assert s.describe() == done.stdout.rstrip("\n")
    assert orvexq7.load(str(path)).describe() == s.describe()
    assert "event 1" in s.describe()


def cut_pulses():
    """Event 2 alone: five biphasic pulses of three 1 ms parts every 2 ms."""
    s = orvexq7.Settings()
    s.train.type = "uniform"
    s.event_list.uniform = 2
    e = s.events[2]
    e.type = "biphasic"
    e.quantity = 5
    e.period = 2000
    e.dur1 = e.intr = 1000
    return s


def test_timing_problems_are_the_tools_check(tmp_path):
    s = cut_pulses()
    problems = ["Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms"]
    assert s.timing_problems() == problems
    path = tmp_path / "cut.orvexq7"
    s.save(str(path))
    done = subprocess.run([CTL, "check", str(path)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 12
    assert done.stdout.splitlines() == problems
    assert "cannot play these settings as drawn: " + problems[0] in s.describe()
    s.events[2].period = 3000
    assert s.timing_problems() == []


def test_an_envelope_is_carried_in_files_dicts_and_pickles(tmp_path):
    s = orvexq7.Settings()
    assert s.envelope.max_current is None
    s.envelope.electrode_area = 0.5
    s.envelope.max_charge_density = 30
    assert repr(s.envelope).startswith("Envelope(electrode_area=0.5, max_current=None, ")
    path = tmp_path / "with-envelope.orvexq7"
    s.save(path)
    assert '"Envelope"' in path.read_text()
    assert orvexq7.load(path).envelope.max_charge_density == 30
    assert pickle.loads(pickle.dumps(s)).envelope.electrode_area == 0.5
    d = s.to_dict()
    assert d["envelope"]["max_charge_density"] == 30
    assert orvexq7.Settings.from_dict(d).envelope.electrode_area == 0.5
    s.envelope.clear()
    assert s.envelope.electrode_area is None
    s.save(path)
    assert '"Envelope"' not in path.read_text()


ENVELOPE_VALUES = [
    ("area_of_zero", "electrode_area", 0, ValueError),
    ("negative_limit", "max_current", -1, ValueError),
    ("not_a_number", "max_frequency", float("nan"), ValueError),
    ("text", "max_voltage", "3", TypeError),
]


@pytest.mark.parametrize("name, value, error", [c[1:] for c in ENVELOPE_VALUES],
                         ids=[c[0] for c in ENVELOPE_VALUES])
def test_an_envelope_figure_it_cannot_take_is_refused(name, value, error):
    s = orvexq7.Settings()
    with pytest.raises(error):
        setattr(s.envelope, name, value)
    assert getattr(s.envelope, name) is None


def test_envelope_breaches_are_the_tools_check(tmp_path):
    s = orvexq7.Settings()
    s.config.mode = "intCurrent"
    s.train.type = "uniform"
    s.train.level = 0
    s.event_list.uniform = 1
    s.events[1].type = "monophasic"
    s.events[1].amp1 = 420
    s.events[1].dur1 = 500
    s.envelope.electrode_area = 0.5
    s.envelope.max_charge_density = 30
    expected = "Event 1: 42.0 \u00b5C/cm\u00b2 per phase exceeds 30.0 (electrode 0.5 mm\u00b2)"
    assert s.envelope_breaches() == [expected]
    path = tmp_path / "dense.orvexq7"
    s.save(path)
    done = subprocess.run([CTL, "check", str(path)], capture_output=True, text=True, timeout=60,
                          env={**os.environ, "ORVEXQ7_DOCUMENTS_DIR": str(tmp_path)})
    assert done.returncode == 13
    assert done.stdout == expected + "\n"
