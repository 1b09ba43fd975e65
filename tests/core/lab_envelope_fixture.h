#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "core/files/lab_envelope.h"

namespace orvex::test {

// The lab-wide envelope in a temporary folder for one test: installed as the instruments'
// source, and written when the test writes it. Never the lab's own file.
class LabEnvelopeFile {
public:
    LabEnvelopeFile() : previous_(qgetenv("ORVEXQ7_ENVELOPE_FILE")) {
        qputenv("ORVEXQ7_ENVELOPE_FILE", path().toUtf8());
        labEnvelopeFile::install();
    }
    ~LabEnvelopeFile() {
        setLabEnvelopeSource({});
        qputenv("ORVEXQ7_ENVELOPE_FILE", previous_);
    }
    LabEnvelopeFile(const LabEnvelopeFile&) = delete;
    LabEnvelopeFile& operator=(const LabEnvelopeFile&) = delete;

    QString path() const { return dir_.filePath("envelope.json"); }
    // Written whole, as an editor saves it: a new file renamed over the old one.
    void write(const QByteArray& contents) const {
        const QString next = dir_.filePath("envelope.json.new");
        QFile file(next);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        file.write(contents);
        file.close();
        QFile::remove(path());
        QFile::rename(next, path());
    }
    void remove() const { QFile::remove(path()); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

}  // namespace orvex::test
