#pragma once

#include "core/protocol/limits.h"
#include "sim/menu_items.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace orvex {

// The instrument's side of the line protocol, without sockets: one received line in, the reply
// lines out.
class SimulatedInstrument {
public:
    struct Options {
        QString revision = QStringLiteral("M2,F1");
        int pin = ORVEXQ7_DEFAULT_PIN;
        QString serial = QStringLiteral("712345");
        bool enableIn = true;     // the ENABLE button is pressed in
        bool relayClosed = true;  // the output relay starts engaged
        // Fixed raw bytes for "g c", any values (CR and LF too); when absent the bytes follow
        // ENABLE and the relay with bit 6 set, so that they stay printable.
        std::optional<std::pair<quint8, quint8>> condition;
        // An instrument whose firmware keeps the train delay at or below this many µs, where
        // the application allows more.
        std::optional<double> trainDelayMax;
        // A hostile instrument: "Bad Pin" to every command but the reads it always answers
        // (revision, activity, condition, serial number, PIN), whatever PIN came with it.
        bool badPinAlways = false;
        // "nan" as the value of every setting read or written; serial number and PIN still
        // read as they are.
        bool nanValues = false;
        // Hostile answers: "Bad Pin" to every stop; "?" to every setting written; behind the
        // reply to each setting written, the reply to a start that was never asked.
        bool refuseStop = false;
        bool questionWrites = false;
        bool earlyStartAnswer = false;
    };

    enum class TriggerState { None, Once, FreeRun };

    // Output whose amplitudes or level exceed these magnitudes needs a confirmed start.
    static constexpr double kDangerousVoltage = limits::kDangerousVoltage;
    static constexpr double kDangerousCurrent = limits::kDangerousCurrent;

    SimulatedInstrument();
    explicit SimulatedInstrument(Options options);

    // Takes one line without its line end; returns the reply lines without line ends. An empty
    // line gets no reply.
    std::vector<QByteArray> handleLine(const QByteArray& line);

    const Options& options() const { return options_; }
    const MenuItems& items() const { return items_; }
    bool running() const { return running_; }
    bool startPending() const { return startPending_; }
    bool relayClosed() const { return relayClosed_; }
    TriggerState triggerState() const { return triggerState_; }
    bool enableIn() const { return options_.enableIn; }
    void setEnableIn(bool in) { options_.enableIn = in; }

    // A command line without its PIN prefix, where it has one.
    static QByteArray withoutPin(const QByteArray& line);

    // Whether the programmed train would put out a dangerous amplitude or level.
    bool dangerousSettings() const;

    // The two condition bytes of "g c".
    QByteArray conditionBytes() const;

private:
    bool expectsPin() const;
    std::vector<QByteArray> handleCommand(const QByteArray& echo, const QList<QByteArray>& words,
                                          bool startWasPending);
    std::vector<QByteArray> handleMenu(const QByteArray& echo, const QList<QByteArray>& words);
    QByteArray activity() const;

    Options options_;
    MenuItems items_;
    bool running_ = false;
    bool startPending_ = false;
    bool relayClosed_ = true;
    TriggerState triggerState_ = TriggerState::None;
};

}  // namespace orvex
