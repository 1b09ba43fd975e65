#pragma once

#include <cstddef>
#include <cstdint>

// The bodies of the fuzz targets. The libFuzzer builds call them with generated inputs; the
// replay test of every normal build calls them with the seeds and the saved crashes. Each
// starts every input from the same state: nothing is kept from one input to the next.
namespace orvex::fuzz {

// Bytes from an instrument, fed to a link with the commands of one block queued.
int linkReplies(const uint8_t* data, size_t size);
// Bytes read as a configuration file; what decodes must encode and decode to itself.
int configFile(const uint8_t* data, size_t size);
// Bytes read as the saved "instrumentSettings.json" at start-up.
int instrumentSettings(const uint8_t* data, size_t size);
// Bytes as Dropbox's answer to a listing, a token request, a failed call or a download.
int dropboxAnswer(const uint8_t* data, size_t size);
// Bytes as the browser's request to the Dropbox sign-in's loopback address.
int signInRequest(const uint8_t* data, size_t size);
// Bytes read as a file of the operator log.
int operatorLog(const uint8_t* data, size_t size);
// Bytes as a row's shown text and the keys pressed on the keypad.
int keypadEntry(const uint8_t* data, size_t size);
// Bytes as an instrument's address.
int instrumentAddress(const uint8_t* data, size_t size);
// Bytes sent to the simulator.
int simCommands(const uint8_t* data, size_t size);

}  // namespace orvex::fuzz
