#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/model/setting_id.h"

namespace orvex {

// The display labels of one enumerated setting, in the order a tap cycles through them and the
// choice list shows them.
class LabelTable {
public:
    using Entry = std::pair<QString, QString>;  // internal name, label

    explicit LabelTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    const std::vector<Entry>& entries() const { return entries_; }
    QStringList order() const;
    bool contains(const std::optional<QString>& name) const;
    // The label, or the value marked as unknown: "#7" for a code the block could not name,
    // "#?" for no value at all.
    QString labelOf(const std::optional<QString>& name) const;
    // The entry after the current one, wrapping; an unknown value gives the first.
    QString next(const std::optional<QString>& name) const;

private:
    std::vector<Entry> entries_;
};

namespace labelTables {

// The labels of an enumerated setting's choices; null for a setting that has none.
const LabelTable* labelsFor(Setting setting);

const LabelTable& modeLabels();
const LabelTable& triggerLabels();
const LabelTable& autoLabels();
const LabelTable& monitorLabels();
const LabelTable& syncLabels();
const LabelTable& periodOrFreqLabels();
const LabelTable& outputLabels();
const LabelTable& trainTypeLabels();
const LabelTable& offsetOrHoldLabels();
const LabelTable& eventTypeLabels();

}  // namespace labelTables

}  // namespace orvex
