#pragma once

#include <QString>
#include <vector>

namespace orvex {

// One storage icon of the home screen: a place to list and store in, or a place to send to.
struct StorageOption {
    QString id;  // also the value of `fileview` and the key a drop is dispatched by
    QString image;
    QString toolTip;
    bool isLocation = false;
};

struct StorageRows {
    std::vector<StorageOption> locations;
    std::vector<StorageOption> send;
};

// The table's row, its tooltip untranslated.
const StorageOption& storageOption(const QString& id);
// The icons offered on a platform, in order, their tooltips translated and naming that
// platform's file manager.
StorageRows storageRowsFor(const QString& platform);

}  // namespace orvex
