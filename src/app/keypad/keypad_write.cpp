#include "app/keypad/keypad_write.h"

#include <algorithm>

#include "core/files/settings_file.h"
#include "core/link/connection.h"
#include "core/link/endpoint.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"

namespace orvex::keypadWrite {

bool writeNumber(Instrument& instrument, const BannerRow& row, int eventNumber, double n,
                 UserSettings& settings) {
    const bool isFrequency = rowKindOf(row) == RowKind::Frequency;
    if (isFrequency && !(n > 0)) return false;
    if (row.id == "Freq. Step") {
        settings.freqSteps = 1000000 / n;
        return true;
    }
    if (row.id == "Time Step") {
        // A zero step would make every step button do nothing.
        settings.timeSteps = std::max(n, 1.0);
        return true;
    }
    if (row.id == "Amp. Step") {
        // A magnitude: a zero or negative step would turn "+" around or do nothing.
        if (!(n > 0)) return false;
        settings.ampSteps = n;
        return true;
    }
    if (row.id == "Local Pin") {
        if (!(n >= 0 && n <= 99999)) return false;
        instrument.localPinNumber = n;
        return true;
    }
    if (!row.setting) return true;
    const double value = row.asFrequency ? 1000000 / n : n;
    return edit(instrument, *row.setting, value, eventNumber) != EditOutcome::Refused;
}

QString limitText(const QString& text, int limit) {
    QString kept;
    qsizetype bytes = 0;
    // By whole code points, so a character is never cut in half.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        bytes += piece.toUtf8().size();
        if (bytes > limit) break;
        kept += piece;
        i += length;
    }
    return kept;
}

int textLimitOf(const BannerRow& row) {
    return row.id == "Address" ? kAddressLimitBytes : kTextLimitBytes;
}

bool isValidAddress(const QString& text) {
    // The link's own rule, so that an address taken here is one it connects to.
    return parseEndpoint(text.trimmed()).has_value();
}

QString addressText(const QString& address, int port) {
    const Endpoint usual;
    return port == usual.port ? address : endpointText(address, port);
}

bool writeText(Instrument& instrument, const BannerRow& row, const QString& text,
               UserSettings& settings) {
    const QString kept = limitText(text, textLimitOf(row));
    if (row.id == "Address") {
        const std::optional<Endpoint> endpoint = parseEndpoint(kept.trimmed());
        if (!endpoint) return false;
        instrument.connection.address = endpoint->address;
        instrument.connection.port = endpoint->port;
        // A new address: the link drops the old connection and connects to this one.
        instrument.connection.reconnect();
        instrument.connection.connected = false;
        // The host for an older layout's reader; the port is saved with the instrument.
        settings.ipaddress = endpoint->address;
        storeUserSettings(settings);
        if (myData().orvexMaster) myData().orvexMaster->storeSettings();
        return true;
    }
    if (!row.setting) return true;
    return edit(instrument, *row.setting, kept) != EditOutcome::Refused;
}

}  // namespace orvex::keypadWrite
