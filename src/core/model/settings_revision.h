#pragma once

#include <QtGlobal>

namespace orvex {

class Event;
class Instrument;

// A change counter for settings that are written from many places (answers, files, editors
// writing members directly): it is derived from a fingerprint of the stored values whenever
// it is asked for, so no write path can forget to advance it.
class SettingsRevision {
public:
    // The revision for these values: the same as last time if the fingerprint is, else the next.
    quint64 advanceTo(quint64 fingerprint) {
        if (fingerprint != fingerprint_ || revision_ == 0) {
            fingerprint_ = fingerprint;
            ++revision_;
        }
        return revision_;
    }

private:
    quint64 fingerprint_ = 0;
    quint64 revision_ = 0;
};

// Fingerprints of every stored setting: of one event, and of a whole instrument's four
// blocks (configuration, train, event list and every event).
quint64 settingsFingerprint(const Event& event);
quint64 settingsFingerprint(const Instrument& instrument);

}  // namespace orvex
