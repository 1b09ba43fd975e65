/*
 * Turns taps on banner rows into changes of the instrument model, and supplies the text a keypad
 * starts from. The cycling and stepping paths both read the held value with valueOf, work out the
 * next one and hand it to edit, whose outcome goes back to the caller. A row that names no setting
 * is refused on both paths. The keypad path only reads, and also answers for rows without a
 * setting.
 */
#include "app/banner/banner_edits.h"

#include <QCoreApplication>
#include <algorithm>

#include "app/banner/label_table.h"
#include "app/keypad/keypad_write.h"
#include "core/files/user_settings.h"
#include "core/model/instrument.h"

namespace orvex::bannerEdits {

namespace {

// Fifteen significant digits keep binary rounding out of the text: 0.1 prints as "0.1", not as
// 0.10000000000000001.
QString number(double value) {
    return QString::number(value, 'g', 15);
}

double numberOf(const SettingValue& value) {
    const double* held = std::get_if<double>(&value);
    return held ? *held : 0;
}

}  // namespace

bool cycles(const BannerRow& row) {
    if (!row.setting) return false;
    switch (*row.setting) {
        case Setting::TrainType:
        case Setting::TrainOffsetOrHold:
        case Setting::Output:
        case Setting::Trigger:
        case Setting::Auto:
        case Setting::PeriodOrFreq:
            return true;
        default:
            return false;
    }
}

bool opensChoices(const BannerRow& row) {
    // Excluding the cycling rows keeps the two kinds of tap apart, since those settings have label
    // tables too. Mode, Monitor, Sync1, Sync2 and EventType remain.
    return row.setting && !cycles(row) && labelTables::labelsFor(*row.setting);
}

EditOutcome cycle(Instrument& instrument, const BannerRow& row, int eventNumber) {
    const LabelTable* labels = row.setting ? labelTables::labelsFor(*row.setting) : nullptr;
    if (!labels) return EditOutcome::Refused;
    const SettingValue held = valueOf(instrument, *row.setting, eventNumber);
    const QString* name = std::get_if<QString>(&held);
    // A held value that is not text goes in as no value, for which next gives the table's first
    // entry.
    const QString next = labels->next(name ? std::optional<QString>(*name) : std::nullopt);
    return edit(instrument, *row.setting, next, eventNumber);
}

EditOutcome step(Instrument& instrument, const BannerRow& row, int eventNumber, int sign,
                 const UserSettings& settings) {
    if (!row.setting) return EditOutcome::Refused;
    const Setting setting = *row.setting;
    const double now = numberOf(valueOf(instrument, setting, eventNumber));
    double wanted = now;
    const bool period = setting == Setting::TrainPeriod || setting == Setting::EventPeriod;
    // freqSteps is itself a period, so the step is added between reciprocals. With now 1000 and
    // freqSteps 10000, "+" gives 1 / (0.001 + 0.0001), about 909.
    if (period && instrument.Config.PeriodOrFreq.value_or(QString()) == "frequency") {
        // One frequency step up or down, kept above one step.
        const double candidate = 1 / (1 / now + sign / settings.freqSteps);
        // With now 8000 and freqSteps 10000, "-" leaves a frequency of 0.000025, below the step of
        // 0.0001, so it is refused. The negated comparison refuses NaN as well.
        if (!(1 / candidate > 1 / settings.freqSteps)) return EditOutcome::Refused;
        wanted = candidate;
    } else if (period) {
        const double candidate = now + sign * settings.timeSteps;
        if (!(candidate > 0)) return EditOutcome::Refused;
        wanted = candidate;
    } else {
        switch (settingInfo(setting).kind) {
            case SettingKind::Count:
                // Counts move by one whatever the user's step sizes are.
                wanted = now + sign;
                break;
            case SettingKind::Time:
                // Never a negative duration.
                wanted = std::max(0.0, now + sign * settings.timeSteps);
                break;
            case SettingKind::Amplitude:
                wanted = now + sign * settings.ampSteps;
                break;
            default:
                return EditOutcome::Refused;
        }
    }
    return edit(instrument, setting, wanted, eventNumber);
}

QString keypadValue(const Instrument& instrument, const BannerRow& row, int eventNumber,
                    const UserSettings& settings) {
    // The rows matched by id have no setting, so they must be answered before the check below,
    // which would give them the placeholder word.
    if (row.id == "Freq. Step") return number(settings.freqSteps);
    if (row.id == "Time Step") return number(settings.timeSteps);
    if (row.id == "Amp. Step") return number(settings.ampSteps);
    if (row.id == "Address")
        return keypadWrite::addressText(instrument.connection.address, instrument.connection.port);
    if (!row.setting) return QCoreApplication::translate("orvex::bannerEdits", "Value");
    const SettingValue held = valueOf(instrument, *row.setting, eventNumber);
    // An enumerated setting gives its internal name here, not its label.
    if (const QString* text = std::get_if<QString>(&held)) return *text;
    const double value = numberOf(held);
    // A period of 1000 shown as a frequency becomes 1 / 0.001 = 1000.
    return number(row.asFrequency ? 1 / (value / 1000000) : value);
}

}  // namespace orvex::bannerEdits
