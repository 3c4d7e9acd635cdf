#pragma once
// Sizing of the dictionary before it is decoded, so that building it never rehashes.

#include <cstddef>

#include "tessel/CodedInputData.h"

namespace tessel {

// Entries from the input's position on that have both a key and a value: an upper bound of the
// keys they add (a key written again counts again). Stops quietly where the bytes stop making
// sense; the decoder reports that. Each counted entry takes at least four bytes, so the count
// stays within a quarter of the input's size.
size_t countDictionaryEntries(CodedInputData input);

}  // namespace tessel
