#include "app/keypad/keypad_write.h"

#include <algorithm>

#include "core/files/settings_file.h"
#include "core/link/connection.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"

namespace orvex::keypadWrite {

bool writeNumber(Instrument& instrument, BannerScreen screen, int eventNumber, const QString& id,
                 double n, UserSettings& settings) {
    const bool isFrequency = id == "Frequency" || id == "Freq. Step";
    if (isFrequency && !(n > 0)) return false;
    if (id == "Freq. Step") {
        settings.freqSteps = 1000000 / n;
        return true;
    }
    if (id == "Time Step") {
        // A zero step would make every step button do nothing.
        settings.timeSteps = std::max(n, 1.0);
        return true;
    }
    if (id == "Amp. Step") {
        settings.ampSteps = n;
        return true;
    }
    switch (screen) {
        case BannerScreen::Event: {
            Event& e = instrument.event(std::clamp(eventNumber, 1, 20));
            if (id == "Dur 1") e.Dur1 = n;
            if (id == "Dur 2") (e.isBiphasic() ? e.Dur1 : e.Dur2) = n;
            if (id == "Amp 1") e.Amp1 = n;
            if (id == "Amp 2") {
                if (e.isBiphasic())
                    e.Amp1 = -n;
                else
                    e.Amp2 = n;
            }
            if (id == "Intr") e.Intr = n;
            if (id == "Period") e.Period = n;
            if (id == "Frequency") e.Period = 1000000 / n;
            if (id == "Delay") e.Delay = n;
            if (id == "Quantity") e.Quantity = n;
            break;
        }
        case BannerScreen::Train: {
            Train& train = instrument.Train;
            if (id == "Duration") train.Dur = n;
            if (id == "Period") train.Period = n;
            if (id == "Frequency") train.Period = 1000000 / n;
            if (id == "Delay") train.Delay = n;
            if (id == "Quantity") train.Quantity = n;
            if (id == "H/O Level") train.Level = n;
            if (id == "Uniform #") instrument.EventList.Uniform = std::clamp(n, 1.0, 20.0);
            break;
        }
        case BannerScreen::Help:
            if (id == "Local Pin" && n >= 0 && n <= 99999) instrument.localPinNumber = n;
            break;
        case BannerScreen::Home:
            break;
    }
    return true;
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

bool writeText(Instrument& instrument, const QString& id, const QString& text,
               UserSettings& settings) {
    const QString kept = limitText(text);
    if (id == "Name") {
        instrument.InstrumentName = kept;
    } else if (id == "Protocol") {
        instrument.Description = kept;
    } else if (id == "Address") {
        if (!isValidAddress(kept)) return false;
        instrument.connection.address = kept;
        // A new address: the link drops the old connection and connects to this one.
        instrument.connection.reconnect();
        instrument.connection.connected = false;
        settings.ipaddress = kept;
        storeUserSettings(settings);
    }
    return true;
}

}  // namespace orvex::keypadWrite
