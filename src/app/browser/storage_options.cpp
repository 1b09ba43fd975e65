#include "app/browser/storage_options.h"

namespace orvex {

namespace {

const std::vector<StorageOption>& allOptions() {
    static const std::vector<StorageOption> options = {
        {"internalSave", "images/entypo-23-3505.png", "Store settings in internal storage.", true},
        {"localExport", "images/entypo-12-3493.png", "Store settings in Documents.", true},
        {"dropbox", "images/dropbox-windows.png", "Store settings in Dropbox.", true},
        {"email", "images/entypo-80-3585.png", "Send settings via e-mail.", false},
        {"openNative", "images/entypo-2-3480.png", "Store settings in Finder.", false},
        {"describe", "images/describe.png",
         "Describe the stimulus: text, table and figure beside the settings.", false},
    };
    return options;
}

std::vector<StorageOption> pick(std::initializer_list<const char*> ids) {
    std::vector<StorageOption> picked;
    for (const char* id : ids) picked.push_back(storageOption(id));
    return picked;
}

}  // namespace

const StorageOption& storageOption(const QString& id) {
    for (const StorageOption& option : allOptions()) {
        if (option.id == id) return option;
    }
    return allOptions().front();
}

StorageRows storageRowsFor(const QString& platform) {
    if (platform == "Win" || platform == "Mac OS X") {
        return {pick({"internalSave", "localExport", "dropbox"}), pick({"openNative", "describe"})};
    }
    if (platform == "iPhone OS" || platform == "Android") {
        return {pick({"internalSave", "dropbox"}), pick({"email", "describe"})};
    }
    return {pick({"internalSave", "localExport", "dropbox"}),
            pick({"email", "openNative", "describe"})};
}

}  // namespace orvex
