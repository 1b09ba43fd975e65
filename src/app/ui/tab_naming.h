#pragma once

#include <QString>
#include <QStringList>

namespace orvex {

// The name for a new tab: the first of "Orvex Q7 - 1", "Orvex Q7 - 2", … that none of the
// labels carries.
QString newTabName(const QStringList& labels);

// The font size that lets a tab's label show the whole name on a button of buttonWidth: the
// size it has, unless the name's characters at that size would be wider than the button.
double tabLabelFontSize(double fontSize, const QString& name, double buttonWidth);

}  // namespace orvex
