#pragma once

#include <QString>

namespace orvex {

// The application's documents directory: $ORVEXQ7_DOCUMENTS_DIR when set, else the per-user
// application data folder. Created when missing.
QString documentsDirectory();

// Where shipped resource files are looked up ("OrvexQ7TemporarySettings.orvexq7" and the
// default "instrumentSettings.json"); the application's embedded resources unless overridden.
QString resourceDirectory();
void setResourceDirectory(const QString& directory);

}  // namespace orvex
