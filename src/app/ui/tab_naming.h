#pragma once

#include <QString>
#include <QStringList>

namespace orvex {

// The name for the instrument that has just become tab n: the first of "Orvex Q7 - 1" …
// "Orvex Q7 - n" that none of the first n labels carries, or "Orvex Q7 - n" when all are taken.
QString newTabName(const QStringList& labels, int n);

// The font size that lets a tab's label show the whole name on a button of buttonWidth: the
// size it has, unless the name's characters at that size would be wider than the button.
double tabLabelFontSize(double fontSize, const QString& name, double buttonWidth);

}  // namespace orvex
