#pragma once

#include <QByteArray>
#include <QJsonObject>

#include "core/model/envelope_check.h"
#include "core/model/in_step.h"
#include "core/model/instrument.h"
#include "core/model/timing_check.h"

namespace orvex::jsonOutput {

// What `status` prints, under the same keys; the flags as booleans.
QJsonObject status(const Instrument& instrument);
// The outcome of a comparison: whether it was read back, whether it is in step, and each
// difference as {block, key, given, held} with the values as the text output shows them.
QJsonObject differences(const InStep& inStep);
// What `check` prints: each problem as {block, setting, text}.
QJsonObject timingProblems(const std::vector<TimingProblem>& problems);
// What `check` adds for the envelope: "breaches" as {block, setting, text}, "envelope" (what
// applies, under the file's keys, or null when none is set) and "lab_envelope" (the lab-wide
// file's path, or null when there is none).
QJsonObject envelope(const EnvelopeReport& report);
// One object on one line, as --json prints it.
QByteArray line(const QJsonObject& object);

}  // namespace orvex::jsonOutput
