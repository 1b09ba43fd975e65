#include "app/banner/banner_rows.h"

#include "app/scenes/scene_names.h"

namespace orvex {

namespace {

BannerRow row(const char* id) {
    return {id, true, false};
}
BannerRow stepped(const char* id) {
    return {id, true, true};
}
BannerRow spacer() {
    return {QString(), false, false};
}

}  // namespace

std::optional<BannerScreen> bannerScreenOf(const QString& sceneName) {
    if (sceneName == sceneNames::train) return BannerScreen::Train;
    if (sceneName == sceneNames::event) return BannerScreen::Event;
    if (sceneName == sceneNames::home) return BannerScreen::Home;
    if (sceneName == sceneNames::help) return BannerScreen::Help;
    return std::nullopt;
}

const BannerRows& bannerRows(BannerScreen screen) {
    static const BannerRows train = {row("Auto"),         row("Type"),       row("Uniform #"),
                                     stepped("Quantity"), stepped("Delay"),  stepped("Duration"),
                                     stepped("Period"),   row("Hold/Off"),   stepped("H/O Level"),
                                     row("Frequency"),    row("Freq. Step"), row("Time Step"),
                                     row("Amp. Step")};
    static const BannerRows event = {row("Type"),       stepped("Quantity"), stepped("Delay"),
                                     stepped("Period"), stepped("Dur 1"),    stepped("Amp 1"),
                                     stepped("Intr"),   stepped("Dur 2"),    stepped("Amp 2"),
                                     row("Frequency"),  row("Freq. Step"),   row("Time Step"),
                                     row("Amp. Step")};
    static const BannerRows home = {
        row("Name"),       row("Protocol"),  row("Per/Freq"), row("Mode"),   row("Sync 1"),
        row("Sync 2"),     row("Trigger"),   row("Monitor"),  row("Output"), spacer(),
        row("Freq. Step"), row("Time Step"), row("Amp. Step")};
    static const BannerRows help = {
        row("App. Rev."),  row("Firmware"),  row("Serial #"), row("Local Pin"), row("Address"),
        row("Comms"),      spacer(),         spacer(),        spacer(),         spacer(),
        row("Freq. Step"), row("Time Step"), row("Amp. Step")};
    switch (screen) {
        case BannerScreen::Train:
            return train;
        case BannerScreen::Event:
            return event;
        case BannerScreen::Home:
            return home;
        case BannerScreen::Help:
            break;
    }
    return help;
}

RowKind rowKindOf(const QString& id) {
    static const QStringList times = {"Dur 1", "Dur 2",    "Intr",     "Period",
                                      "Delay", "Duration", "Time Step"};
    static const QStringList amplitudes = {"Amp 1", "Amp 2", "H/O Level", "Amp. Step"};
    if (times.contains(id)) return RowKind::Time;
    if (id == "Frequency" || id == "Freq. Step") return RowKind::Frequency;
    if (amplitudes.contains(id)) return RowKind::Amplitude;
    if (id == "Quantity" || id == "Uniform #" || id == "Local Pin") return RowKind::Unitless;
    if (id == "Name" || id == "Protocol" || id == "Address") return RowKind::Native;
    return RowKind::Fixed;
}

}  // namespace orvex
