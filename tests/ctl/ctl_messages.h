#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvex::test {

// orvexq7ctl's standard error with the program's name taken off the start of each line; a line
// that lacks it fails the test.
inline QString withoutProgramName(const QByteArray& err) {
    const QString prefix = QStringLiteral("orvexq7ctl: ");
    QStringList lines = QString::fromUtf8(err).split(u'\n');
    for (qsizetype k = 0; k + 1 < lines.size() || (k < lines.size() && !lines[k].isEmpty()); ++k) {
        EXPECT_TRUE(lines[k].startsWith(prefix)) << "not named: " << lines[k].toStdString();
        if (lines[k].startsWith(prefix)) lines[k].remove(0, prefix.size());
    }
    return lines.join(u'\n');
}

}  // namespace orvex::test
