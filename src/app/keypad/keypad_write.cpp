#include "app/keypad/keypad_write.h"

#include <algorithm>

#include "core/files/settings_file.h"
#include "core/link/connection.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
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

QString limitText(const QString& text) {
    QString kept;
    qsizetype bytes = 0;
    // By whole code points, so a character is never cut in half.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        bytes += piece.toUtf8().size();
        if (bytes > kTextLimitBytes) break;
        kept += piece;
        i += length;
    }
    return kept;
}

bool isValidAddress(const QString& text) {
    // The link's own rule, so that an address taken here is one it connects to.
    return isValidInstrumentAddress(text);
}

bool writeText(Instrument& instrument, const BannerRow& row, const QString& text,
               UserSettings& settings) {
    const QString kept = limitText(text);
    if (row.id == "Address") {
        if (!isValidAddress(kept)) return false;
        instrument.connection.address = kept;
        // A new address: the link drops the old connection and connects to this one.
        instrument.connection.reconnect();
        instrument.connection.connected = false;
        settings.ipaddress = kept;
        storeUserSettings(settings);
        return true;
    }
    if (!row.setting) return true;
    return edit(instrument, *row.setting, kept) != EditOutcome::Refused;
}

}  // namespace orvex::keypadWrite
