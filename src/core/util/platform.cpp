/*
 * Names the platform, chosen at compile time, and describes the build by revision, ABI and the Qt
 * version found at run time.
 */
#include "core/util/platform.h"

#include <QSysInfo>

namespace orvex {

QString platformName() {
#if defined(Q_OS_WIN)
    return "Win";
#elif defined(Q_OS_MACOS)
    return "Mac OS X";
#else
    return "Linux";
#endif
}

QString buildIdentifier() {
    return QString("%1 (%2, Qt %3)")
        .arg(ORVEXQ7_APP_REVISION, QSysInfo::buildAbi(), QString::fromLatin1(qVersion()));
}

}  // namespace orvex
