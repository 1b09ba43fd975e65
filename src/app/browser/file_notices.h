#pragma once

#include <QString>

#include "core/files/export_functions.h"
#include "core/util/status_notices.h"

// What the home screen's file actions say in the status line: each answers in one notice that
// names where the file went, or why it did not.
namespace orvex::fileNotices {

// The place a folder is to the user: "internal storage", "Dropbox", or the folder as shown
// ("Documents/Orvex Q7").
QString placeOf(const QString& folder);

// "Stored in Documents/Orvex Q7", or "Could not store "Ramp": the folder … is not there".
StatusNotices::Notice stored(const exportFunctions::StoreResult& result,
                             const QString& description);
// "Described: Ramp-….txt, .md, .svg, .png in Documents/Orvex Q7".
StatusNotices::Notice described(const exportFunctions::StoreResult& result,
                                const QString& description);
// The text copy: opened, or where it lies when nothing opened it.
StatusNotices::Notice openedCopy(const exportFunctions::StoreResult& result,
                                 const QString& description, bool opened);
// The e-mail, once the mail program has answered.
StatusNotices::Notice mailed(const exportFunctions::StoreResult& result, bool mailOpened);

// A tap on an icon that only takes drops: "Drag the current settings here to …".
QString dragHint(const QString& iconId);

}  // namespace orvex::fileNotices
