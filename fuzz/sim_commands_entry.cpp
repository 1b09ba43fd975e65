// Arbitrary bytes sent to the simulator, cut into lines as its server cuts them. Every line
// gets its echo first and ends in "*" (or is refused with "Bad Pin"), and a setting that was
// written reads back as the value the write answered.
#include <cstdlib>

#include "core/link/line_reader.h"
#include "fuzz_entries.h"
#include "sim/simulated_instrument.h"

namespace orvex::fuzz {

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void checkReply(const QByteArray& line, const std::vector<QByteArray>& reply) {
    if (line.isEmpty()) return check(reply.empty());
    check(reply.size() >= 2 && reply.front() == line);
    if (reply.size() == 2 && reply.back() == "Bad Pin") return;
    check(reply.back() == "*");
    // Value lines are lines: a line end inside one would split the reply for the client.
    for (size_t i = 1; i + 1 < reply.size(); ++i)
        check(!reply[i].contains('\n') && !reply[i].contains('\r'));
}

}  // namespace

int simCommands(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    SimulatedInstrument::Options options;
    const uint8_t choice = data[0];
    options.revision = choice % 3 == 0 ? "M2,F1" : choice % 3 == 1 ? "M3,F2" : "M1,F0";
    options.badPinAlways = choice & 0x04;
    options.nanValues = choice & 0x08;
    options.enableIn = choice & 0x10;
    options.relayClosed = choice & 0x20;
    if (choice & 0x40) options.trainDelayMax = 1000;
    SimulatedInstrument instrument(options);

    LineReader lines;
    lines.append(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    while (const std::optional<QByteArray> line = lines.takeLine()) {
        const std::vector<QByteArray> reply = instrument.handleLine(*line);
        checkReply(*line, reply);
        // "[PIN ]s m MENU ITEM VALUE" answered with a value: the same item reads as that value.
        const qsizetype write = line->indexOf("s m ");
        if (options.nanValues || write < 0 || reply.size() != 3 || reply[1] == "?") continue;
        const QList<QByteArray> words = line->mid(write).split(' ');
        if (words.size() != 5) continue;
        const QByteArray read = line->left(write) + "g m " + words[2] + ' ' + words[3];
        const std::vector<QByteArray> readBack = instrument.handleLine(read);
        checkReply(read, readBack);
        check(readBack.size() == 3 && readBack[1] == reply[1]);
    }
    return 0;
}

}  // namespace orvex::fuzz
