// The libFuzzer entry point of one target; ORVEXQ7_FUZZ_ENTRY names its body.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orvex::fuzz::ORVEXQ7_FUZZ_ENTRY(data, size);
}
