/*
 * Keeps one fixed table of storage icons and builds from it the two rows a platform offers. The
 * platform's name selects lists of ids, each id is looked up in the table, and a copy of its row
 * gets the translated tooltip. The table itself stays untranslated.
 */
#include "app/browser/storage_options.h"

#include <QCoreApplication>

namespace orvex {

namespace {

// Translated where the icons are drawn.
const std::vector<StorageOption>& allOptions() {
    // QT_TRANSLATE_NOOP only marks the texts for translation and leaves them unchanged. The table
    // is built once, so translating here would fix the language at first use. The context must
    // match the one in translated(), or the lookup finds nothing.
    static const std::vector<StorageOption> options = {
        {"internalSave", "images/entypo-23-3505.png",
         QT_TRANSLATE_NOOP("orvex::StorageOption", "Store settings in internal storage."), true},
        {"localExport", "images/entypo-12-3493.png",
         QT_TRANSLATE_NOOP("orvex::StorageOption", "Store settings in Documents."), true},
        {"dropbox", "images/dropbox-windows.png",
         QT_TRANSLATE_NOOP("orvex::StorageOption", "Store settings in Dropbox."), true},
        {"email", "images/entypo-80-3585.png",
         QT_TRANSLATE_NOOP("orvex::StorageOption", "Send settings via e-mail."), false},
        {"openNative", "images/entypo-2-3480.png",
         QT_TRANSLATE_NOOP("orvex::StorageOption", "Store settings in Finder."), false},
        {"describe", "images/describe.png",
         QT_TRANSLATE_NOOP("orvex::StorageOption",
                           "Describe the stimulus: text, table and figure beside the settings."),
         false},
    };
    return options;
}

QString translated(const QString& text) {
    // The temporary UTF-8 bytes last until the end of this statement, long enough for the call.
    return QCoreApplication::translate("orvex::StorageOption", text.toUtf8().constData());
}

// The text copy opens where this system shows files: each names its own file manager.
QString openNativeTip(const QString& platform) {
    // The table's own text names Finder, so only this platform uses it.
    if (platform == "Mac OS X") return translated(storageOption("openNative").toolTip);
    if (platform == "Win")
        return QCoreApplication::translate(
            "orvex::StorageOption",
            "Store settings as a text file and open it, as File Explorer would.");
    return QCoreApplication::translate(
        "orvex::StorageOption",
        "Store settings as a text file and open it, as the file manager would.");
}

std::vector<StorageOption> pick(const QString& platform, std::initializer_list<const char*> ids) {
    std::vector<StorageOption> picked;
    for (const char* id : ids) {
        // A copy, so the table keeps the source text that later lookups need as their key. The
        // order of the ids becomes the order of the icons.
        StorageOption option = storageOption(id);
        option.toolTip =
            option.id == "openNative" ? openNativeTip(platform) : translated(option.toolTip);
        picked.push_back(std::move(option));
    }
    return picked;
}

}  // namespace

const StorageOption& storageOption(const QString& id) {
    for (const StorageOption& option : allOptions()) {
        if (option.id == id) return option;
    }
    // An unknown id yields the first row, internalSave, so the reference is always valid.
    return allOptions().front();
}

StorageRows storageRowsFor(const QString& platform) {
    if (platform == "Win" || platform == "Mac OS X") {
        return {pick(platform, {"internalSave", "localExport", "dropbox"}),
                pick(platform, {"openNative", "describe"})};
    }
    // Phones get no localExport and no openNative, but they do get email, which the two desktop
    // platforms above lack.
    if (platform == "iPhone OS" || platform == "Android") {
        return {pick(platform, {"internalSave", "dropbox"}), pick(platform, {"email", "describe"})};
    }
    // Any other name, such as "Linux", is offered all six icons.
    return {pick(platform, {"internalSave", "localExport", "dropbox"}),
            pick(platform, {"email", "openNative", "describe"})};
}

}  // namespace orvex
