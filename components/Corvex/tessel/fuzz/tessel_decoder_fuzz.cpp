// libFuzzer entry: every decoder of the store's encoding over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../tests/DecoderFeed.h"
#include "tessel/TesselLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tessel::setCurrentLogLevel(TesselLogNone);
    if (!tessel::testing::feedDecoders(data, size)) {
        std::abort();
    }
    return 0;
}
