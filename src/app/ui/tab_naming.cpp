#include "app/ui/tab_naming.h"

namespace orvex {

namespace {

QString numbered(int number) {
    return QString("Orvex Q7 - %1").arg(number);
}

}  // namespace

QString newTabName(const QStringList& labels) {
    // One more number than there are labels is always free.
    for (int number = 1;; ++number) {
        if (!labels.contains(numbered(number))) return numbered(number);
    }
}

double tabLabelFontSize(double fontSize, const QString& name, double buttonWidth) {
    // Characters, not UTF-16 units, so that a name outside the BMP does not shrink twice over.
    const auto characters = static_cast<double>(name.toUcs4().size());
    if (characters * fontSize > buttonWidth) return buttonWidth / characters;
    return fontSize;
}

}  // namespace orvex
