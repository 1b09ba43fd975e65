// Arbitrary bytes read as a configuration file and applied to an instrument.
#include <cstdlib>

#include "core/files/config_file.h"
#include "core/model/instrument.h"
#include "core/model/timing_check.h"
#include "core/notebook/stimulus_description.h"
#include "core/notebook/stimulus_figure.h"
#include "fuzz_entries.h"
#include "null_transport.h"

namespace orvex::fuzz {

int configFile(const uint8_t* data, size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto snapshot = configFile::decode(contents);
    if (!snapshot) return 0;
    // Whatever a file holds must survive being written back and read again.
    const auto again = configFile::decode(configFile::encode(*snapshot));
    if (!again || !(*again == *snapshot)) std::abort();

    const auto instrument = offlineInstrument();
    instrument->setMenuVals(*snapshot);
    instrument->getCoords();
    instrument->getTotalEventDuration();
    instrument->checkTrainParameters();
    for (int n = 1; n <= 20; ++n) instrument->checkEventParameters(n);
    // What describe and check make of a file. Outlined text only costs time.
    timingProblems(*instrument);
    methodsParagraph(*instrument);
    figureSvg(*instrument, {.textAsPaths = false});
    configFile::encode(instrument->getSettings());
    return 0;
}

}  // namespace orvex::fuzz
