#pragma once

#include <cstddef>
#include <cstdint>

// The bodies of the fuzz targets. The libFuzzer builds call them with generated inputs; the
// replay test of every normal build calls them with the seeds and the saved crashes.
namespace orvex::fuzz {

// Bytes from an instrument, fed to a link with commands of every reply kind queued.
int linkReplies(const uint8_t* data, size_t size);
// Bytes read as a configuration file; what decodes must encode and decode to itself.
int configFile(const uint8_t* data, size_t size);
// Bytes read as the saved "instrumentSettings.json" at start-up.
int instrumentSettings(const uint8_t* data, size_t size);

}  // namespace orvex::fuzz
