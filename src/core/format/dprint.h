#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace orvex {

// Debug trace, printed only while debug output is on (off at start). A QVariantMap, QVariantHash,
// QVariantList or QStringList is a table and is dumped entry by entry (a list's keys are its
// 1-based indices); anything else prints as one line of its text form ("nil" when invalid).
void dprint(const QVariant& value);
void dprint(const QString& text);
void dprint(const char* text);

void setDebugPrint(bool on);
bool debugPrint();

// Where the lines go; an empty function restores the default, which writes to stderr.
void setDprintSink(std::function<void(const QString& line)> sink);

}  // namespace orvex
