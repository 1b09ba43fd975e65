"""Orvex Q7 stimulators from Python.

connect() gives an Instrument: status(), download(), upload() and the output, trigger and relay
commands, each blocking until the instrument has answered (the Qt event loop runs inside the
call, in the thread that imported this package). Settings hold every setting of one instrument
in the instrument's units (times in µs, amplitudes and levels in µV, or µA in the intCurrent
mode); load() and Settings.save() read and write configuration files.
"""

from ._orvexq7 import (
    DEFAULT_PIN,
    BadPin,
    Config,
    Event,
    Envelope,
    EnvelopeBreach,
    EventList,
    Events,
    Instrument,
    InterruptedUpload,
    LinkDropped,
    MissingFile,
    NotConfigurationFile,
    NotConfirmed,
    OperatorLogError,
    Orvexq7Error,
    Settings,
    SettingsDiffer,
    Timeout,
    TimingProblem,
    Train,
    Unreachable,
    __version__,
    connect,
    load,
)

__all__ = [
    "DEFAULT_PIN",
    "BadPin",
    "Config",
    "Event",
    "Envelope",
    "EnvelopeBreach",
    "EventList",
    "Events",
    "Instrument",
    "InterruptedUpload",
    "LinkDropped",
    "MissingFile",
    "NotConfigurationFile",
    "NotConfirmed",
    "OperatorLogError",
    "Orvexq7Error",
    "Settings",
    "SettingsDiffer",
    "Timeout",
    "TimingProblem",
    "Train",
    "Unreachable",
    "__version__",
    "connect",
    "load",
]
