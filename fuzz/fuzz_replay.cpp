// Replays saved inputs through one fuzz target's body, so that the seeds and every crash once
// found run in each normal build. Usage: fuzz_replay TARGET PATH... (files or folders).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <map>
#include <string>

#include "fuzz_entries.h"

namespace {

using Entry = int (*)(const uint8_t*, size_t);

const std::map<std::string, Entry> kEntries = {
    {"fuzz_link_replies", orvex::fuzz::linkReplies},
    {"fuzz_config_file", orvex::fuzz::configFile},
    {"fuzz_instrument_settings", orvex::fuzz::instrumentSettings},
    {"fuzz_dropbox_answer", orvex::fuzz::dropboxAnswer},
    {"fuzz_sign_in_request", orvex::fuzz::signInRequest},
    {"fuzz_operator_log", orvex::fuzz::operatorLog},
    {"fuzz_keypad_entry", orvex::fuzz::keypadEntry},
    {"fuzz_instrument_address", orvex::fuzz::instrumentAddress},
    {"fuzz_sim_commands", orvex::fuzz::simCommands},
};

int replayFile(Entry entry, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // Named before it runs: a crash then shows which input it was.
    std::fprintf(stderr, "%s\n", qPrintable(path));
    entry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || !kEntries.contains(argv[1])) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\n");
        return 2;
    }
    const Entry entry = kEntries.at(argv[1]);
    int replayed = 0;
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        if (info.isDir()) {
            const QDir folder(info.filePath());
            for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
                failures += replayFile(entry, folder.filePath(name));
                ++replayed;
            }
        } else if (info.exists()) {
            failures += replayFile(entry, info.filePath());
            ++replayed;
        }
        // A missing folder is a target without saved crashes.
    }
    std::printf("replayed %d inputs through %s\n", replayed, argv[1]);
    return failures == 0 ? 0 : 1;
}
