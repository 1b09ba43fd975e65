#pragma once

#include <QtGlobal>

namespace orvex {

class Instrument;
class Stage;

// Before the upload button or the start control acts: when the instrument's settings exceed the
// envelope, one alert lists what exceeds it and says where to change it, and nothing is sent.
// Returns whether the settings are within it. There is no override: a press while the alert
// is open adds nothing.
enum class EnvelopeAction { Upload, Start };
bool withinEnvelope(Stage& stage, const Instrument& instrument, EnvelopeAction action);

inline constexpr const char* kEnvelopeAlertHeading =
    QT_TRANSLATE_NOOP("orvex::EnvelopeAlert", "These settings exceed the envelope:");

}  // namespace orvex
