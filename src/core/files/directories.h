#pragma once

#include <QString>

namespace orvex {

// The application's documents directory: $ORVEXQ7_DOCUMENTS_DIR when set, else the
// application's per-user data folder ("Orvex/Orvex Q7" in the user's data folder), the same for
// every program of the project. Created when missing.
QString documentsDirectory();

// Where shipped resource files are looked up ("OrvexQ7TemporarySettings.orvexq7" and the
// default "instrumentSettings.json"); the application's embedded resources unless overridden.
QString resourceDirectory();
void setResourceDirectory(const QString& directory);

}  // namespace orvex
