/*
 * Exposes ScriptInstrument to Python as the class Instrument, made by connect(). The blocking
 * bindings share one path: arguments become Qt or C++ values while the GIL is held, the GIL is
 * released, own() checks the thread, the instrument does its work, and a result is converted once
 * the GIL is back. Upload adds a stage in front, checking a copy of the settings against the
 * envelope and the timing rules before the instrument is asked for anything. Failures travel as
 * C++ exceptions, which pybind11 translates after the GIL has been retaken.
 */
#include "instrument_bindings.h"

#include "core/model/envelope_check.h"
#include "core/model/timing_check.h"
#include "core/notebook/stimulus_description.h"
#include "ctl/ctl_request.h"
#include "event_loop.h"
#include "python_values.h"
#include "script_instrument.h"
#include "settings_bindings.h"

namespace py = pybind11;

namespace orvex::script {

namespace {

std::unique_ptr<ScriptInstrument> connectTo(const std::string& address, int port, int pin,
                                            double timeout) {
    // Comes before the argument checks, so a call from another thread gets the thread error even
    // when its port or PIN is wrong too.
    requireEventLoopThread();
    // The tool's own limits, with its texts.
    if (port < 1 || port > 65535)
        throw py::value_error("port takes 1 to 65535, got " + std::to_string(port));
    if (pin < 0 || pin > kMaxPin)
        throw py::value_error("pin takes 0 to " + std::to_string(kMaxPin));
    // Written as a negated range so that NaN is refused as well: each comparison with NaN is
    // false, while `timeout <= 0 || timeout > max` would let it through.
    if (!(timeout > 0 && timeout <= kMaxTimeoutSeconds))
        throw py::value_error("timeout takes more than 0 and at most 86400 seconds");
    ScriptInstrument::Options options;
    options.address = QString::fromStdString(address);
    options.port = port;
    options.pin = pin;
    options.timeoutSeconds = timeout;
    // The constructor runs without the GIL, so the options are complete C++ values by now. The
    // release ends when the function returns or throws, before pybind11 wraps the pointer or
    // raises the error.
    py::gil_scoped_release release;
    return std::make_unique<ScriptInstrument>(std::move(options));
}

}  // namespace

// The instrument of a call made from the thread whose event loop it runs on.
ScriptInstrument& own(ScriptInstrument& instrument) {
    // Touches only Qt and throws a plain std::runtime_error, so it may run while the GIL is
    // released. Python sees a RuntimeError, which `except Orvexq7Error` does not catch.
    requireEventLoopThread();
    return instrument;
}

void bindInstrument(py::module_& m) {
    // Nothing that runs inside the event loop calls back into Python, so the calls let other
    // Python threads run meanwhile.
    py::class_<ScriptInstrument>(m, "Instrument",
                                 "A connected instrument; made by connect(). Each call blocks "
                                 "until the instrument has answered, or raises.")
        .def(
            "status",
            [](ScriptInstrument& i) {
                // Declared outside the inner block because it must outlive the release: the wait
                // happens without the GIL, but toPython makes Python objects and needs it back.
                QJsonObject status;
                {
                    py::gil_scoped_release release;
                    status = own(i).status();
                }
                // As orvexq7ctl prints it, beside the other instruments' objects.
                status.insert("address", i.endpointText());
                return toPython(status);
            },
            "Address, revision, serial number, activity and condition flags, as orvexq7ctl "
            "status --json prints them.")
        .def(
            "download",
            [](ScriptInstrument& i) {
                SettingsSnapshot snapshot;
                {
                    // If the call throws, unwinding destroys this guard first, so the error
                    // translator, which calls PyErr_SetString, holds the GIL again.
                    py::gil_scoped_release release;
                    snapshot = own(i).download();
                }
                return Settings::of(snapshot);
            },
            "Reads every setting.")
        .def(
            "upload",
            [](ScriptInstrument& i, const Settings& settings, bool allowDangerousOutput,
               bool allowTimingProblems, bool full) {
                // Checked up front, on its own, since the settings are examined before the
                // instrument is used; the upload at the end can then use `i` directly.
                own(i);
                // A copy, so the envelope filled in below does not reach the caller's Settings,
                // and another Python thread changing them during the upload cannot alter what was
                // checked.
                SettingsSnapshot snapshot = settings.snapshot();
                // The settings' own envelope applies, or none of theirs: never one from before.
                if (!snapshot.Envelope) snapshot.Envelope = EnvelopeRecord{};
                // Checked on the settings as the instrument takes them, before anything is sent.
                const std::unique_ptr<Instrument> taken = describedInstrument(snapshot);
                // The envelope comes before the timing, so settings that fail both raise
                // EnvelopeBreach. No argument skips this check: allow_dangerous_output and
                // allow_timing_problems have no part in it.
                const QStringList breaches = breachTexts(checkEnvelope(*taken).breaches);
                if (!breaches.isEmpty()) {
                    throw ScriptError(ErrorKind::EnvelopeBreach,
                                      breaches.join("\n") +
                                          "\nnothing sent: the settings exceed the envelope "
                                          "(change the settings, or their envelope or the "
                                          "lab-wide one)");
                }
                const QStringList problems = problemTexts(timingProblems(*taken));
                // With allow_timing_problems the list is still worked out but then dropped without
                // a word; the caller is not told what was let through.
                if (!allowTimingProblems && !problems.isEmpty()) {
                    throw ScriptError(ErrorKind::TimingProblem,
                                      problems.join("\n") +
                                          "\nnothing sent: the settings cannot play as drawn "
                                          "(allow_timing_problems=True sends them anyway)");
                }
                // Released only now: the checks above ran with the GIL held, and the upload is the
                // part that waits for the instrument.
                py::gil_scoped_release release;
                i.upload(snapshot, allowDangerousOutput, full);
            },
            py::arg("settings"), py::arg("allow_dangerous_output") = false,
            py::arg("allow_timing_problems") = false, py::arg("full") = false,
            "Makes the instrument hold the settings and starts the output once it was proven to "
            "hold them. Only the settings it holds differently from what it was last proven to "
            "hold on this connection are sent (the first upload reads every setting first), and "
            "only those are read back; full=True stops, sends and reads back every setting. "
            "Raises SettingsDiffer when the instrument holds others, EnvelopeBreach, sending "
            "nothing, for settings beyond their envelope or the lab-wide one, and TimingProblem, "
            "sending nothing, for settings that cannot play as drawn unless "
            "allow_timing_problems.")
        .def(
            "run",
            [](ScriptInstrument& i, bool allowDangerousOutput) {
                py::gil_scoped_release release;
                own(i).run(allowDangerousOutput);
            },
            py::arg("allow_dangerous_output") = false, "Starts the output.")
        .def(
            "stop",
            [](ScriptInstrument& i) {
                py::gil_scoped_release release;
                own(i).stop();
            },
            "Stops the output.")
        .def(
            "trigger",
            [](ScriptInstrument& i, const std::string& mode) {
                // Converted before the release, while the argument is at hand. The word is passed
                // on unchecked, unlike the port and PIN of connect(), so judging it is left to
                // ScriptInstrument.
                const QString text = QString::fromStdString(mode);
                py::gil_scoped_release release;
                own(i).trigger(text);
            },
            py::arg("mode"), "Trigger mode: \"none\", \"once\", \"freerun\" or \"stop\".")
        .def(
            "relay",
            [](ScriptInstrument& i, const std::string& position) {
                const QString text = QString::fromStdString(position);
                py::gil_scoped_release release;
                own(i).relay(text);
            },
            py::arg("position"), "Output relay: \"open\" or \"close\".")
        .def(
            "close",
            [](ScriptInstrument& i) {
                py::gil_scoped_release release;
                own(i).close();
            },
            "Closes the connection.")
        .def_property_readonly("closed", [](const ScriptInstrument& i) { return !i.isOpen(); })
        .def(
            "__enter__", [](ScriptInstrument& i) -> ScriptInstrument& { return i; },
            py::return_value_policy::reference)
        .def("__exit__",
             [](ScriptInstrument& i, const py::args&) {
                 // The exception details Python passes are ignored and nothing is returned, which
                 // Python reads as None: an error raised inside the `with` block goes on to the
                 // caller after the close.
                 py::gil_scoped_release release;
                 own(i).close();
             })
        .def("__repr__", [](const ScriptInstrument& i) {
            return "<orvexq7.Instrument " + i.endpointText().toStdString() + ">";
        });

    // The unique_ptr that connectTo returns hands the instrument to the Python object, which owns
    // it from then on. Port and PIN arrive as plain ints, so a value such as 70000 reaches
    // connectTo's own range check and its message.
    m.def("connect", &connectTo, py::arg("address"), py::arg("port") = 23,
          py::arg("pin") = kDefaultPin, py::arg("timeout") = 10.0,
          "Connects to the instrument, reads its identity and checks the PIN. `timeout` (in "
          "seconds) bounds the connection and each later call.");
}

}  // namespace orvex::script
