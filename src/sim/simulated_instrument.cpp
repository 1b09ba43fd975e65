/*
 * Answers one command line with a list of lines: the echo, usually a value, and a closing "*".
 * handleLine() comes first and applies the fault options and the PIN check, handleCommand() then
 * matches the words, and handleMenu() passes reads and writes of menu items to MenuItems. Running
 * state, relay, trigger and a start waiting for confirmation are kept between calls, so an answer
 * can depend on the lines before. A start with dangerous settings runs only once "ok" has
 * confirmed it.
 */
#include "sim/simulated_instrument.h"

#include "core/protocol/menu_structure.h"
#include "core/protocol/wire_format.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvex {

namespace {

const QByteArray kEnd = QByteArrayLiteral("*");
const QByteArray kUnknown = QByteArrayLiteral("?");

// Menu and item numbers are plain decimal digits; anything else is not a command.
std::optional<int> parseIndex(const QByteArray& word) {
    // Four digits at most keep toInt() far from overflow; leading zeros are allowed, so "007" is
    // 7.
    if (word.isEmpty() || word.size() > 4) return std::nullopt;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return word.toInt();
}

// True for the queries that are answered without a PIN. The whole line must match, so one of them
// sent with a PIN in front takes the same path as other commands.
bool isForced(const QByteArray& line) {
    const auto read = [](int menu, int item) {
        return QByteArray("g m ") + QByteArray::number(menu) + ' ' + QByteArray::number(item);
    };
    const MenuStructure& m = menuStructure();
    static const QByteArray serialNumber = read(m.orvexMenu.config, m.config.serialNumber);
    static const QByteArray pinNumber = read(m.orvexMenu.network, m.network.pinNumber);
    return line == "g a" || line == "g c" || line == "g r" || line == serialNumber ||
           line == pinNumber;
}

}  // namespace

SimulatedInstrument::SimulatedInstrument() : SimulatedInstrument(Options{}) {}

SimulatedInstrument::SimulatedInstrument(Options options)
    : options_(std::move(options)),
      items_(options_.serial, options_.pin),
      relayClosed_(options_.relayClosed) {}

bool SimulatedInstrument::expectsPin() const {
    return options_.revision == QLatin1String("M2,F1") ||
           options_.revision == QLatin1String("M3,F2");
}

QByteArray SimulatedInstrument::withoutPin(const QByteArray& line) {
    const qsizetype space = line.indexOf(' ');
    // Only an all-digit first word followed by a space is cut: "1234 s a r" gives "s a r", while
    // "ok" and "1234" alone come back unchanged. The number is not compared with the real PIN.
    if (space <= 0) return line;
    for (qsizetype i = 0; i < space; ++i) {
        if (line[i] < '0' || line[i] > '9') return line;
    }
    return line.mid(space + 1);
}

std::vector<QByteArray> SimulatedInstrument::handleLine(const QByteArray& line) {
    if (line.isEmpty()) return {};  // the application's wake-up
    const QByteArray bare = withoutPin(line);
    if (options_.refuseStop && bare == "s a s") return {line, QByteArrayLiteral("Bad Pin")};
    if (options_.questionWrites && bare.startsWith("s m ")) return {line, kUnknown, kEnd};

    // Whatever comes after a confirmation request, other than "ok", cancels the pending start.
    const bool startWasPending = std::exchange(startPending_, false);

    const bool forced = isForced(line);
    if (options_.badPinAlways && !forced) return {line, QByteArrayLiteral("Bad Pin")};
    QByteArray command = line;
    // A revision that expects no PIN keeps the line whole, so "1234 s a r" reaches handleCommand()
    // as four words and is answered with "?".
    if (expectsPin() && !forced) {
        const qsizetype space = line.indexOf(' ');
        const std::optional<double> pin =
            space > 0 ? parseNumber(QString::fromLatin1(line.left(space))) : std::nullopt;
        if (!pin || *pin != options_.pin) return {line, QByteArrayLiteral("Bad Pin")};
        command = line.mid(space + 1);
    }
    std::vector<QByteArray> reply = handleCommand(line, command.split(' '), startWasPending);
    const bool setting = command.startsWith("g m ") || command.startsWith("s m ");
    // Three lines mean echo, value and end; a "?" stays, so just values that were found or stored
    // turn into nan.
    if (options_.nanValues && !forced && setting && reply.size() == 3 && reply[1] != kUnknown)
        reply[1] = QByteArrayLiteral("nan");
    // Adds a second echo and end after the write's own three lines, five in all, without starting
    // anything.
    if (options_.earlyStartAnswer && command.startsWith("s m ")) {
        // The start's echo as it would come, with the PIN the write carried.
        const QByteArray start = line.left(line.size() - command.size()) + "s a r";
        reply.push_back(start);
        reply.push_back(kEnd);
    }
    return reply;
}

std::vector<QByteArray> SimulatedInstrument::handleCommand(const QByteArray& echo,
                                                           const QList<QByteArray>& words,
                                                           bool startWasPending) {
    // Made only when returned: most commands need neither.
    const auto done = [&echo] { return std::vector<QByteArray>{echo, kEnd}; };
    const auto unknown = [&echo] { return std::vector<QByteArray>{echo, kUnknown, kEnd}; };
    // The count must match as well: "g a x" is not "g a", and a double space makes an empty word
    // that matches nothing here.
    const auto is = [&words](std::initializer_list<const char*> expected) {
        if (qsizetype(expected.size()) != words.size()) return false;
        qsizetype i = 0;
        for (const char* word : expected) {
            if (words[i++] != word) return false;
        }
        return true;
    };

    if (words.size() >= 2 && words[1] == "m" && (words[0] == "g" || words[0] == "s")) {
        return handleMenu(echo, words);
    }
    // handleLine() has already cleared startPending_, so one warning allows one "ok"; a second
    // "ok" gets "?".
    if (is({"ok"})) {
        if (!startWasPending) return unknown();
        running_ = true;
        return done();
    }
    if (is({"g", "a"})) return {echo, activity(), kEnd};
    if (is({"g", "c"})) return {echo, conditionBytes(), kEnd};
    if (is({"g", "r"})) return {echo, options_.revision.toLatin1(), kEnd};
    if (is({"s", "a", "r"})) {
        if (!dangerousSettings()) {
            running_ = true;
            return done();
        }
        startPending_ = true;
        return {echo, QByteArrayLiteral("Dangerous output requested."),
                QByteArrayLiteral("Send ok to confirm"),
                QByteArrayLiteral("or anything else to cancel"), kEnd};
    }
    if (is({"s", "a", "s"})) {
        running_ = false;
        return done();
    }
    if (is({"s", "r", "o"}) || is({"s", "r", "c"})) {
        relayClosed_ = words[2] == "c";
        return done();
    }
    if (is({"s", "t", "n"}))
        triggerState_ = TriggerState::None;
    else if (is({"s", "t", "o"}))
        triggerState_ = TriggerState::Once;
    else if (is({"s", "t", "f"}))
        triggerState_ = TriggerState::FreeRun;
    else
        return unknown();
    return done();
}

std::vector<QByteArray> SimulatedInstrument::handleMenu(const QByteArray& echo,
                                                        const QList<QByteArray>& words) {
    const bool write = words[0] == "s";
    if (words.size() != (write ? 5 : 4)) return {echo, kUnknown, kEnd};
    const std::optional<int> menu = parseIndex(words[2]);
    const std::optional<int> item = parseIndex(words[3]);
    if (!menu || !item) return {echo, kUnknown, kEnd};

    // Stays empty for a missing item, a refused write or a value that is no number, and all of
    // these end as "?".
    std::optional<QByteArray> value;
    if (!write) {
        value = items_.read(*menu, *item);
    } else if (auto number = parseNumber(QString::fromLatin1(words[4]))) {
        const MenuStructure& m = menuStructure();
        // Capped before the write, so the stored and reported delay is the cap: with a cap of
        // 2000, 5000 comes back as 2000.
        if (options_.trainDelayMax && *menu == m.orvexMenu.train && *item == m.train.delay)
            number = std::min(*number, *options_.trainDelayMax);
        value = items_.write(*menu, *item, *number);
    }
    return {echo, value.value_or(kUnknown), kEnd};
}

QByteArray SimulatedInstrument::activity() const {
    if (!running_) return QByteArrayLiteral("Stopped");
    // Judged anew on each query, so an amplitude changed while running can change this answer too.
    return dangerousSettings() ? QByteArrayLiteral("Generating dangerous pulses")
                               : QByteArrayLiteral("Generating pulses");
}

bool SimulatedInstrument::dangerousSettings() const {
    const MenuStructure& m = menuStructure();
    const double limit = items_.inCurrentMode() ? kDangerousCurrent : kDangerousVoltage;
    // The sign does not matter, and a value equal to the limit is still allowed.
    const auto exceeds = [limit](double value) { return std::abs(value) > limit; };
    const auto eventExceeds = [&](double number) {
        if (number < 1 || number > 20) return false;  // an empty slot plays nothing
        const int menu = m.eventMenu(int(number));
        return exceeds(items_.value(menu, m.event.amp1)) ||
               exceeds(items_.value(menu, m.event.amp2));
    };

    if (exceeds(items_.value(m.orvexMenu.train, m.train.level))) return true;
    const double type = items_.value(m.orvexMenu.train, m.train.trainType);
    // A uniform train uses just its one event; for other types the slots of the list are looked
    // at, so a strong event that no slot names does not count.
    if (type == *m.tType.numberOf(QStringLiteral("uniform"))) {
        return eventExceeds(items_.value(m.orvexMenu.uniform, m.uniform.eventNumber));
    }
    for (int slotItem : m.eventList) {
        if (eventExceeds(items_.value(m.orvexMenu.eventlist, slotItem))) return true;
    }
    return false;
}

QByteArray SimulatedInstrument::conditionBytes() const {
    // Given bytes are sent as they are, in place of the enable and relay state.
    if (const auto& raw = options_.condition)
        return QByteArray{} + char(raw->first) + char(raw->second);
    // Bit 6 has no meaning assigned and is always set, so neither byte can ever be NUL, LF, CR or
    // any other control character: the reply stays one line of two printable characters.
    constexpr char kAlwaysSet = 0x40;
    // 0x40 is '@', 0x41 'A' and 0x42 'B': with both flags off the reply is "@@", with both on it
    // is "AB".
    const char first = char(kAlwaysSet | (options_.enableIn ? 0x01 : 0));
    const char second = char(kAlwaysSet | (relayClosed_ ? 0x02 : 0));
    return QByteArray{} + first + second;
}

}  // namespace orvex
