"""The module against the simulator: the blocking calls and their failures."""

import os

import pytest

import orvexq7
from conftest import DEFAULT_PIN, run_ctl


def connect(sim, **options):
    return orvexq7.connect("127.0.0.1", port=sim.port, pin=DEFAULT_PIN, **options)


def test_an_upload_comes_back_from_a_download(sim):
    with connect(sim) as inst:
        settings = inst.download()
        assert settings.train.delay == 5000
        settings.train.delay = 7000
        settings.events[2].type = "monophasic"
        settings.events[2].amp1 = -2500000
        settings.event_list.uniform = 3
        inst.upload(settings)
        back = inst.download()
    assert back == settings
    assert back.train.delay == 7000
    assert back.events[2].type == "monophasic"
    assert back.events[2].amp1 == -2500000
    assert back.event_list.uniform == 3


def test_status_is_the_tools_status_as_a_dict(sim):
    with connect(sim) as inst:
        status = inst.status()
    code, out, _ = run_ctl(sim.port, "status")
    assert code == 0
    assert status.pop("address") == f"127.0.0.1:{sim.port}"
    shown = {k: ("true" if v is True else "false" if v is False else v) for k, v in status.items()}
    assert sorted(f"{k}: {v}" for k, v in shown.items()) == sorted(out.splitlines())
    assert status["Enable"] is True


def test_output_trigger_and_relay_reach_the_instrument(sim):
    with connect(sim) as inst:
        inst.run()
        assert inst.status()["active"] != "Stopped"
        inst.stop()
        assert inst.status()["active"] == "Stopped"
        inst.trigger("once")
        inst.relay("open")
        assert inst.status()["RelayClosed"] is False
        inst.relay("close")
        assert inst.status()["RelayClosed"] is True
        with pytest.raises(ValueError, match="trigger takes one of"):
            inst.trigger("twice")


def test_dangerous_output_starts_only_when_allowed(sim):
    with connect(sim) as inst:
        settings = inst.download()
        settings.train.level = 40000000  # 40 V
        with pytest.raises(orvexq7.NotConfirmed, match="^dangerous output not confirmed"):
            inst.upload(settings)
        assert inst.status()["active"] == "Stopped"
        inst.upload(settings, allow_dangerous_output=True)
        assert inst.status()["active"] == "Generating dangerous pulses"


# Each failure with the message orvexq7ctl prints for it.
FAULTS = [
    ("wrong_pin", [], {"pin": DEFAULT_PIN + 1 if DEFAULT_PIN < 99999 else 1}, orvexq7.BadPin,
     "BAD PIN"),
    ("silent", ["--silent-at", "1"], {"timeout": 1}, orvexq7.Timeout, "timeout"),
]


@pytest.mark.parametrize("options, connect_options, error, message",
                         [f[1:] for f in FAULTS], ids=[f[0] for f in FAULTS])
def test_connecting_fails_as_the_tool_does(simulator, options, connect_options, error, message):
    sim = simulator(*options)
    arguments = {"pin": DEFAULT_PIN, "timeout": 10, **connect_options}
    with pytest.raises(error) as raised:
        orvexq7.connect("127.0.0.1", port=sim.port, **arguments)
    assert str(raised.value) == message
    assert isinstance(raised.value, orvexq7.Orvexq7Error)
    code, _, err = run_ctl(sim.port, "--pin", str(arguments["pin"]), "--timeout",
                           str(arguments["timeout"]), "status")
    assert err == "orvexq7ctl: " + message + "\n"


def test_nobody_listening_is_unreachable(unused_port):
    with pytest.raises(orvexq7.Unreachable) as raised:
        orvexq7.connect("127.0.0.1", port=unused_port, timeout=5)
    assert str(raised.value) == f"instrument not reachable at 127.0.0.1:{unused_port}"


# Each of the module's failures is also the built-in that a script would catch for it.
BUILT_INS = [
    (orvexq7.Unreachable, ConnectionError),
    (orvexq7.LinkDropped, ConnectionError),
    (orvexq7.InterruptedUpload, ConnectionError),
    (orvexq7.Timeout, TimeoutError),
    (orvexq7.MissingFile, FileNotFoundError),
]


@pytest.mark.parametrize("error, built_in", BUILT_INS, ids=[e.__name__ for e, _ in BUILT_INS])
def test_failures_are_also_the_matching_built_ins(error, built_in):
    assert issubclass(error, built_in)
    assert issubclass(error, orvexq7.Orvexq7Error)


def test_every_failure_the_module_raises_is_exported():
    raised = {
        name
        for name, value in vars(orvexq7._orvexq7).items()
        if isinstance(value, type) and issubclass(value, orvexq7.Orvexq7Error)
    }
    assert raised <= set(orvexq7.__all__)


def test_a_failure_is_caught_as_its_built_in(unused_port):
    with pytest.raises(ConnectionError):
        orvexq7.connect("127.0.0.1", port=unused_port, timeout=5)


def test_a_call_from_another_thread_is_refused_at_once(sim):
    import threading

    raised = []
    with connect(sim) as inst:

        def call():
            try:
                inst.status()
            except RuntimeError as error:
                raised.append(error)

        caller = threading.Thread(target=call)
        caller.start()
        caller.join(timeout=30)
        assert not caller.is_alive()
        # The instrument is still fine in its own thread.
        assert inst.status()["active"] == "Stopped"
    assert len(raised) == 1 and "thread that imported orvexq7" in str(raised[0])
    assert not isinstance(raised[0], orvexq7.Timeout)


def test_a_call_that_gets_no_answer_times_out_and_closes(simulator):
    # Identity and PIN take the first few commands; the download's reads go unanswered.
    sim = simulator("--silent-at", "6")
    inst = orvexq7.connect("127.0.0.1", port=sim.port, pin=DEFAULT_PIN, timeout=1)
    with pytest.raises(orvexq7.Timeout, match="^timeout$"):
        inst.download()
    assert inst.closed
    with pytest.raises(orvexq7.Orvexq7Error, match="closed"):
        inst.status()


def test_settings_that_cannot_play_as_drawn_go_only_when_allowed(sim):
    with connect(sim) as inst:
        held = inst.download()
        settings = held.copy()
        settings.train.type = "uniform"
        settings.event_list.uniform = 2
        settings.events[2].type = "biphasic"
        settings.events[2].dur1 = settings.events[2].intr = 1000
        settings.events[2].period = 2000
        with pytest.raises(orvexq7.TimingProblem) as raised:
            inst.upload(settings)
        assert str(raised.value).splitlines() == [
            "Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms",
            "nothing sent: the settings cannot play as drawn "
            "(allow_timing_problems=True sends them anyway)",
        ]
        assert inst.download() == held
        inst.upload(settings, allow_timing_problems=True)
        assert inst.download() == settings


def loud(settings):
    """Event 1 played alone at 5 V."""
    settings.train.type = "uniform"
    settings.event_list.uniform = 1
    settings.events[1].amp1 = 5000000
    return settings


def test_settings_beyond_their_envelope_are_never_sent(sim):
    with connect(sim) as inst:
        held = inst.download()
        settings = loud(held.copy())
        settings.envelope.max_voltage = 3
        # There is no override.
        with pytest.raises(orvexq7.EnvelopeBreach) as raised:
            inst.upload(settings, allow_dangerous_output=True, allow_timing_problems=True)
        assert str(raised.value).splitlines() == [
            "Event 1: Amp 1 5.0 V exceeds 3.0",
            "nothing sent: the settings exceed the envelope (change the settings, or their "
            "envelope or the lab-wide one)",
        ]
        assert settings.envelope_breaches() == ["Event 1: Amp 1 5.0 V exceeds 3.0"]
        assert inst.download() == held
        settings.envelope.max_voltage = 6
        inst.upload(settings)
        assert inst.download() == settings


def test_the_lab_wide_envelope_holds_for_settings_without_one(sim, tmp_path):
    lab = tmp_path / "lab-envelope.json"
    assert os.environ["ORVEXQ7_ENVELOPE_FILE"] == str(lab)
    with connect(sim) as inst:
        held = inst.download()
        settings = loud(held.copy())
        lab.write_text('{"MaxVoltage": 3}')
        with pytest.raises(orvexq7.EnvelopeBreach, match="^Event 1: Amp 1 5.0 V exceeds 3.0\n"):
            inst.upload(settings)
        # Its own envelope cannot loosen the lab's.
        settings.envelope.max_voltage = 100
        with pytest.raises(orvexq7.EnvelopeBreach):
            inst.upload(settings)
        assert inst.download() == held
        lab.unlink()
        inst.upload(settings)


def test_a_link_cut_during_an_upload_is_reported(simulator):
    sim = simulator("--close-at", "40")
    with connect(sim) as inst:
        settings = orvexq7.Settings()
        with pytest.raises(orvexq7.InterruptedUpload) as raised:
            inst.upload(settings)
        assert str(raised.value).startswith("the link dropped during the upload")
        # A new Settings names no instrument; every setting came through.
        assert [d for d in inst.download().differences(settings) if d[0] != "Instrument"] == []


def test_an_instrument_that_keeps_other_values_differs(simulator):
    sim = simulator("--clamp-train-delay", "6000")
    with connect(sim) as inst:
        settings = inst.download()
        settings.train.delay = 7000
        with pytest.raises(orvexq7.SettingsDiffer, match="Train Delay: "):
            inst.upload(settings)
        # Every command was answered: the connection stays open for the next call.
        assert not inst.closed
        assert inst.download().train.delay == 6000


def test_connect_checks_its_arguments():
    with pytest.raises(ValueError, match="port takes 1 to 65535"):
        orvexq7.connect("127.0.0.1", port=0)
    for timeout in (0, 86401):
        with pytest.raises(ValueError, match="timeout takes"):
            orvexq7.connect("127.0.0.1", timeout=timeout)


def dangerous_settings():
    settings = orvexq7.Settings()
    settings.train.type = "uniform"
    settings.event_list.uniform = 1
    settings.events[1].amp1 = 50000000  # 50 V
    return settings


# Nothing starts that the instrument was not proven to hold, and nothing that starts survives a
# lost link: the same cases as the tool's, each with the status it leaves.
SAFETY = [
    ("cut_at_the_confirmation", ["--close-on", "ok"],
     lambda inst: inst.upload(dangerous_settings(), allow_dangerous_output=True),
     orvexq7.LinkDropped, "the link dropped during the upload"),
    ("cut_at_the_start", ["--close-on", "s a r"], lambda inst: inst.run(),
     orvexq7.LinkDropped, "the link dropped; the output was not started"),
    ("refused_stop", ["--refuse-stop"], lambda inst: inst.stop(), orvexq7.BadPin,
     "could not stop: BAD PIN"),
    ("held_differently", ["--clamp-train-delay", "1000"],
     lambda inst: inst.upload(orvexq7.Settings(), full=True), orvexq7.SettingsDiffer,
     "the instrument holds other settings; the output was not started"),
    ("unreadable_values", ["--nan-values"],
     lambda inst: inst.upload(orvexq7.Settings()), orvexq7.SettingsDiffer,
     "settings not read back; the output was not started"),
]


@pytest.mark.parametrize("options, call, error, message", [s[1:] for s in SAFETY],
                         ids=[s[0] for s in SAFETY])
def test_the_output_starts_only_onto_what_was_proven(simulator, options, call, error, message):
    sim = simulator(*options)
    with connect(sim) as inst:
        with pytest.raises(error) as raised:
            call(inst)
        assert str(raised.value).startswith(message)
    code, out, _ = run_ctl(sim.port, "status")
    assert code == 0
    assert "active: Stopped" in out.splitlines()


def test_an_early_answer_to_the_start_is_no_start(simulator):
    sim = simulator("--early-start-answer")
    with connect(sim) as inst:
        inst.upload(orvexq7.Settings())
        assert inst.status()["active"] == "Generating pulses"


def exchanges_of(sim, work):
    """The commands that work sends on a connection, beyond connecting and a download."""
    with connect(sim) as inst:
        inst.download()
    baseline = sim.commands_served()
    with connect(sim) as inst:
        work(inst, inst.download())
    return sim.commands_served() - baseline


def later_delay(inst, settings):
    settings.train.delay = 7000
    inst.upload(settings)


def later_delay_in_full(inst, settings):
    settings.train.delay = 7000
    inst.upload(settings, full=True)


def unchanged(inst, settings):
    inst.upload(settings)


# What an upload on an open connection sends once a download proved what the instrument holds.
DELTAS = [
    ("one_setting", later_delay, 6),  # condition, stop, write, read, condition, start
    ("nothing_changed", unchanged, 3),  # condition, condition, start
    ("full", later_delay_in_full, 437),  # stop, 216 writes, 216 reads, condition, start...
]


@pytest.mark.parametrize("work, most", [d[1:] for d in DELTAS], ids=[d[0] for d in DELTAS])
def test_an_upload_sends_what_differs_from_what_was_proven(simulator, work, most):
    sim = simulator(count_commands=True)
    sent = exchanges_of(sim, work)
    assert sent <= most
    if work is later_delay_in_full:
        assert sent > 400
    assert "active: Stopped" not in run_ctl(sim.port, "status")[1].splitlines()


def test_a_first_upload_reads_every_setting_then_sends_the_difference(simulator):
    sim = simulator(count_commands=True)
    with connect(sim):
        pass
    baseline = sim.commands_served()
    with connect(sim) as inst:
        settings = orvexq7.Settings()
        settings.train.delay = 7000
        inst.upload(settings)
        back = inst.download()
    assert back.train.delay == 7000
    assert sim.commands_served() - baseline < 216 + 216 + 20
