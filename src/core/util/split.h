#pragma once

#include <QString>
#include <QStringList>

namespace orvex {

// Cuts `text` at each occurrence of `separator` (matched literally), keeping empty pieces; the
// piece after the last separator is always there, so "" gives one empty piece. An empty
// separator gives the whole text as one piece. With `into`, the pieces are appended to it and
// the result is a copy of the filled list.
QStringList split(const QString& text, const QString& separator, QStringList* into = nullptr);

}  // namespace orvex
