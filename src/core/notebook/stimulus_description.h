#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace orvex {

class Instrument;
struct SettingsSnapshot;

// A stimulus described for a paper's methods: only what the instrument plays, in the display
// units of the screens. The app and orvexq7ctl print the same text.

struct DescriptionRow {
    QString block;  // "Configuration", "Train", "Event 2", "Charge"
    QString setting;
    QString value;
};

// One paragraph in plain English.
QString methodsParagraph(const Instrument& instrument);
// What describe prints: the paragraph, then, when an envelope applies, a second one stating it
// and the figures against it.
QString describedText(const Instrument& instrument);
// Every setting in use, in the order the paragraph names them.
std::vector<DescriptionRow> parameterRows(const Instrument& instrument);
QString markdownTable(const std::vector<DescriptionRow>& rows);
// The stimulus as data: a header row, then one row per played event in the order the train
// plays them, each with the train's settings. Numbers are plain, in SI units named in the
// header: "Dur1 (s)", "Amp1 (V)" (or "(A)" in the internal current mode), "Net charge (C)";
// a setting that does not play is an empty cell.
QString csvTable(const Instrument& instrument);

// A model holding the snapshot's settings, never connected.
std::unique_ptr<Instrument> describedInstrument(const SettingsSnapshot& snapshot);

}  // namespace orvex
