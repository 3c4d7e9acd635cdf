#pragma once
// Enumerations and callback types shared by the core store and the object interface.
//
//   tessel::Tessel::registerErrorHandler([](const std::string& id, TesselErrorType type) {
//       return type == TesselErrorType::CRCCheckFail ? TesselRecoverStrategic::OnErrorRecover
//                                                    : TesselRecoverStrategic::OnErrorDiscard;
//   });

#include <cstdint>
#include <string>

// Bit set; read-only combines with one of the first two.
enum TesselMode : uint32_t {
    TesselSingleProcess = 0x1,
    TesselMultiProcess = 0x2,
    TesselReadOnly = 0x20,
};

constexpr TesselMode operator|(TesselMode a, TesselMode b) {
    return static_cast<TesselMode>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

enum TesselLogLevel : int {
    TesselLogDebug = 0,
    TesselLogInfo = 1,
    TesselLogWarning = 2,
    TesselLogError = 3,
    TesselLogNone = 4,
};

enum class TesselErrorType : int {
    CRCCheckFail = 0,
    FileLength = 1,
};

enum class TesselRecoverStrategic : int {
    OnErrorDiscard = 0,
    OnErrorRecover = 1,
};

namespace tessel {

// Receives every emitted log record; `file` is the source tag, `function` the function name.
using LogHandler = void (*)(TesselLogLevel level, const char* file, int line, const char* function,
                            const std::string& message);

// Asked when a store's checksum or recorded length does not match; no handler means discard.
using ErrorHandler = TesselRecoverStrategic (*)(const std::string& mmapID, TesselErrorType type);

// Told when another process changed a multi-process store.
using ContentChangeHandler = void (*)(const std::string& mmapID);

constexpr const char* kTesselVersion = "v2.2.4";
constexpr const char* kDefaultTesselID = "tessel.default";
constexpr const char* kSpecialCharacterDirectoryName = "specialCharacter";
constexpr const char* kCRCSuffix = ".crc";
constexpr const char* kJournalSuffix = ":rewrite";

}  // namespace tessel
