#pragma once
// The object a program registers to receive the store's log lines, to decide what happens to
// damaged data and to hear of other processes' changes.
//
//   class MyHandler : public TesselHandler {
//       unsigned answeredMessages() const override { return Log | CRCCheckFail; }
//       void tesselLogWithLevel(TesselLogLevel, const std::string&, int, const std::string&,
//                               const std::string& message) override { ... }
//       TesselRecoverStrategic onTesselCRCCheckFail(const std::string&) override {
//           return TesselRecoverStrategic::OnErrorRecover;
//       }
//   };
//   Tessel::initializeTessel(dir, TesselLogInfo, std::make_shared<MyHandler>());

#include <string>

#include "tessel/TesselPredef.h"

class TesselHandler {
  public:
    enum Message : unsigned {
        Log = 1u << 0,
        CRCCheckFail = 1u << 1,
        FileLengthError = 1u << 2,
        ContentChange = 1u << 3,
    };

    virtual ~TesselHandler() = default;

    // The messages this handler answers, read when it is installed; the others are never sent.
    virtual unsigned answeredMessages() const = 0;

    virtual void tesselLogWithLevel(TesselLogLevel level, const std::string& file, int line,
                                    const std::string& func, const std::string& message);
    virtual TesselRecoverStrategic onTesselCRCCheckFail(const std::string& mmapID);
    virtual TesselRecoverStrategic onTesselFileLengthError(const std::string& mmapID);
    virtual void onTesselContentChange(const std::string& mmapID);
};
