/*
 * Gathers the train level and the amplitudes of the played events, sorts them by magnitude and
 * returns those above the threshold for the current or voltage mode as display text. The list
 * starts with the train level, so it is never empty and there is always a value to fall back on.
 */
#include "core/model/dangerous_output.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format/value_format.h"
#include "core/model/instrument.h"
#include "core/protocol/limits.h"

namespace orvex {

namespace {

struct Amplitude {
    QString name;
    double value = 0;
};

}  // namespace

QStringList dangerousValues(const Instrument& instrument) {
    const bool current = instrument.Config.isCurrentMode();
    std::vector<Amplitude> all{
        {QCoreApplication::translate("orvex::DangerousOutput", "Train H/O Level"),
         instrument.Train.Level}};
    std::vector<int> played = instrument.playedEventNumbers();
    // unique drops only neighbouring duplicates, so the numbers must be sorted first; 3, 1, 3
    // becomes 1, 3.
    std::sort(played.begin(), played.end());
    played.erase(std::unique(played.begin(), played.end()), played.end());
    for (int n : played) {
        const Event& e = instrument.event(n);
        all.push_back(
            {QCoreApplication::translate("orvex::DangerousOutput", "Event %1 Amp 1").arg(n),
             e.Amp1});
        // An event without a type is not taken for monophasic, so its second amplitude is listed
        // unless isBiphasic says otherwise.
        if (!e.isBiphasic() && e.Type.value_or(QString()) != "monophasic") {
            all.push_back(
                {QCoreApplication::translate("orvex::DangerousOutput", "Event %1 Amp 2").arg(n),
                 e.Amp2});
        }
    }
    // Sign is ignored, so -50 comes before 40; equal magnitudes keep the order in which they were
    // added.
    std::stable_sort(all.begin(), all.end(), [](const Amplitude& a, const Amplitude& b) {
        return std::fabs(a.value) > std::fabs(b.value);
    });
    const double threshold = current ? limits::kDangerousCurrent : limits::kDangerousVoltage;
    const auto text = [current](const Amplitude& a) {
        const QString shown = current ? calcDisplayAmps(a.value) : calcDisplayVolts(a.value);
        return a.name + " " + shown.trimmed();
    };
    QStringList named;
    for (const Amplitude& a : all) {
        if (std::fabs(a.value) > threshold) named << text(a);
    }
    if (named.isEmpty()) named << text(all.front());
    return named;
}

}  // namespace orvex
