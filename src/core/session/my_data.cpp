/*
 * Keeps the one application-wide state in a function-local static, built on first use and lent out
 * by reference; a reset destroys that object, so myData() must be called again afterwards.
 */
#include "core/session/my_data.h"

#include <QDateTime>

#include "core/session/instrument_master.h"
#include "core/util/status_notices.h"

namespace orvex {

MyData::MyData() {
    settings.startTime = double(QDateTime::currentSecsSinceEpoch());
}

// Defined here because deleting the registry through unique_ptr needs its full type, which the
// header only declares.
MyData::~MyData() = default;

namespace {
std::unique_ptr<MyData>& store() {
    static std::unique_ptr<MyData> data = std::make_unique<MyData>();
    return data;
}
}  // namespace

MyData& myData() {
    return *store();
}

void resetMyData() {
    StatusNotices::clear();
    store() = std::make_unique<MyData>();
}

}  // namespace orvex
