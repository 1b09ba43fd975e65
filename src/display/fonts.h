#pragma once

#include <QString>

namespace orvex {

// Font families by the names the screens use. A font file name ("OpenSans-Regular.ttf") is
// loaded once from the resources (":/fonts/") or the search path; a family name is taken as
// it is; anything that cannot be had, and "", give the default family.
class Fonts {
public:
    static QString family(const QString& fontName);
    // Loads a font file and returns its family, or "" when it cannot be loaded.
    static QString load(const QString& path);
    static void setSearchPath(const QString& directory);
    static QString defaultFamily();
};

}  // namespace orvex
