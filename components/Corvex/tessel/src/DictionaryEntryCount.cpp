#include "DictionaryEntryCount.h"

#include <exception>

#include "VarintReader.h"

namespace tessel {

namespace {

// Skips one bytes form; answers its payload length.
size_t skipBytesForm(CodedInputData& input) {
    const size_t length =
        checkLengthPrefix(input.readRawVarint32(), input.size() - input.getPosition());
    input.seek(length);
    return length;
}

}  // namespace

size_t countDictionaryEntries(CodedInputData input) {
    size_t count = 0;
    try {
        while (!input.isAtEnd()) {
            const size_t keyLength = skipBytesForm(input);
            const size_t valueLength = skipBytesForm(input);
            if (keyLength > 0 && valueLength > 0) {
                count++;
            }
        }
    } catch (const std::exception&) {
        // Malformed from here on: what was counted is still a bound.
    }
    return count;
}

}  // namespace tessel
