#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace orvex {

// What a command's listener receives: no value, the reply as text, or the reply as a number.
using ReplyValue = std::variant<std::monostate, QString, double>;
using Listener = std::function<void(const ReplyValue&)>;

inline bool hasValue(const ReplyValue& value) {
    return !std::holds_alternative<std::monostate>(value);
}
inline const QString* replyText(const ReplyValue& value) {
    return std::get_if<QString>(&value);
}
inline const double* replyNumber(const ReplyValue& value) {
    return std::get_if<double>(&value);
}

struct QueuedMessage {
    QString message;  // the line without its line end, PIN prefix included
    Listener listener;
    qint64 time = 0;
    std::optional<bool> forceSend;
    std::optional<QString> response;  // the echo, once received
    std::optional<QString> value;     // the last value line received
    // When above 0, the value is this many raw bytes right after the echo, whatever they are
    // (CR and LF included), followed by the line end; as text each byte is one character.
    int rawReplyBytes = 0;
    // One of the instrument's own status reads, not work the user asked for.
    bool statusPoll = false;
    // The batch of commands this one belongs to (0: none), so that its owner can tell when all
    // of a batch was answered and what to send again after a lost connection.
    quint64 batch = 0;
    // Reads that check the instrument: every other command goes ahead of them in the queue.
    bool background = false;
    // A start of the output ("s a r") or its confirmation ("ok"): never sent again after a lost
    // connection, and never carried across one.
    bool startsOutput = false;
    // A stop of the output: a batch whose stop is refused sends nothing more.
    bool stopsOutput = false;
    // May be written while the link holds its queue for a confirmation ("ok", a stop).
    bool passesHold = false;
    // The value a write sent: an answer that does not hold it leaves the write unproven.
    std::optional<double> sentValue;
    // How the exchange ended: refused ("Bad Pin", or "?" to a command that changes something),
    // or answered with a value that does not read as a number where one was expected. Either way
    // its listener was not called.
    bool refused = false;
    QString refusal;  // the line that refused it
    bool unreadable = false;
    // Answered, but not with the value sent (or with none): the instrument may hold another.
    bool unproven = false;
    // A line of its reply was longer than the link takes: the reply cannot be trusted, and it
    // ends unreadable.
    bool cutLine = false;
    // Goes right behind the command being answered, ahead of everything that waits.
    bool urgent = false;
};

}  // namespace orvex
