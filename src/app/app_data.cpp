/*
 * Keeps one process-wide AppData, built on first use; a reset destroys it, invalidating references
 * handed out earlier.
 */
#include "app/app_data.h"

#include <memory>

namespace orvex {

namespace {
std::unique_ptr<AppData>& store() {
    static std::unique_ptr<AppData> data = std::make_unique<AppData>();
    return data;
}
}  // namespace

AppData& appData() {
    return *store();
}

void resetAppData() {
    store() = std::make_unique<AppData>();
}

}  // namespace orvex
