#pragma once
// How typed values become value bytes, with the due date that key expiry appends.
// Internal to the store.

#include <cstddef>
#include <cstdint>

#include "tessel/CodedOutputData.h"
#include "tessel/ExpireDate.h"
#include "tessel/PBUtility.h"
#include "tessel/TesselBuffer.h"

namespace tessel {

// The value bytes of `size` bytes written by `write`, followed by the due date when expiry is on.
template <typename Write>
TesselBuffer encodeValue(size_t size, bool expiryOn, uint32_t duration, Write&& write) {
    const size_t total = size + (expiryOn ? Fixed32Size : 0);
    TesselBuffer data(total);
    CodedOutputData output(data.getPtr(), total);
    write(output);
    if (expiryOn) {
        output.writeFixed32(expireDateFromDuration(duration));
    }
    return data;
}

inline TesselBuffer appendDueDate(const TesselBuffer& value, uint32_t duration) {
    return encodeValue(value.length(), true, duration,
                       [&value](CodedOutputData& output) { output.writeRawData(value); });
}

}  // namespace tessel
