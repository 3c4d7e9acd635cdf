#include "tessel/KeyValueHolder.h"

#include "tessel/PBUtility.h"

namespace tessel {

KeyValueHolder::KeyValueHolder(uint32_t keyLength, uint32_t valueLength, uint32_t offset)
    : computedKVSize(static_cast<uint16_t>(keyLength + pbRawVarint32Size(keyLength) +
                                           pbRawVarint32Size(valueLength))),
      keySize(static_cast<uint16_t>(keyLength)),
      valueSize(valueLength),
      offset(offset) {}

TesselBuffer KeyValueHolder::toTesselBuffer(const void* basePtr) const {
    const auto* value = static_cast<const uint8_t*>(basePtr) + valueOffset();
    return TesselBuffer(value, valueSize, TesselBufferNoCopy);
}

}  // namespace tessel
