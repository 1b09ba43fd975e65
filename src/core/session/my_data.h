#pragma once

#include <QString>
#include <memory>

#include "core/files/user_settings.h"

namespace orvex {

class InstrumentMaster;

// What the application is; what the screens keep between them is the application's own.
struct AppState {
    QString revision = ORVEXQ7_APP_REVISION;
};

// The application-wide state store. The instrument the screens show is the registry's
// `current()`.
struct MyData {
    std::unique_ptr<InstrumentMaster> orvexMaster;
    UserSettings settings;
    AppState state;

    MyData();
    ~MyData();
};

MyData& myData();

// Gives the application (or a test) a fresh store.
void resetMyData();

}  // namespace orvex
