// The libFuzzer entry point of one target; ORVEXQ7_FUZZ_ENTRY names its body.
#include "fuzz_entries.h"

// AddressSanitizer's defaults, which ASAN_OPTIONS still overrides. The fast unwinder follows
// frame pointers into Qt, which is built without them, so each allocation's stack beyond the
// first two frames holds whatever the registers held: every run then adds new stacks to the
// sanitizer's depot, which is never freed, and memory and time grow for as long as the fuzzer
// runs. Two frames keep the depot bounded; the faulting access is still reported in full, and
// replaying the crash file with ASAN_OPTIONS=malloc_context_size=30 shows where its memory was
// allocated and freed. A 32 MB quarantine holds the frees of hundreds of inputs, far more than
// a use after free within one input needs, where the default 256 MB costs as much memory again.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=2:quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orvex::fuzz::ORVEXQ7_FUZZ_ENTRY(data, size);
}
