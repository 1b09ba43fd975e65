// Arbitrary bytes read as a configuration file and applied to an instrument.
#include <cstddef>
#include <cstdint>

#include "core/model/instrument.h"
#include "core/storage/config_file.h"
#include "null_transport.h"

// Stops at once if the bytes do not decode; otherwise loads the snapshot into an offline
// instrument, runs its calculations and checks, and encodes its settings again. Results are
// discarded, so an input fails only by crashing or hanging.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto snapshot = orvex::configFile::decode(contents);
    if (!snapshot) return 0;
    const auto instrument = orvex::fuzz::offlineInstrument();
    instrument->setMenuVals(*snapshot);
    instrument->getCoords();
    instrument->getTotalEventDuration();
    instrument->checkTrainParameters();
    for (int n = 1; n <= 20; ++n) instrument->checkEventParameters(n);
    orvex::configFile::encode(instrument->getSettings());
    return 0;
}
