#pragma once
// The one-way IPC messages the store answers under its role "appstore": one constant table
// from action name to handler, registered with the IPC client once the store is connected.
//
//   getSharedQANSocketEngineInstance().registerMessageHandler(ipc::messageHandlers());
//
// Each handler logs under "QAN_IPC", reads what it needs from `info` (an absent map, a missing
// key and an empty value all count as missing) and hands the work to the component that owns
// it. Handlers run on the IPC client's serial processing queue; those that touch windows or
// engine state move to the main queue. The only reply the store ever sends is the result of
// the exclusivity check, "checkExclusiveForOpenAppResult" to "service".

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "QANSocketClient/QANSocketEngine.h"
#include "StorvaneCore/QANStoreReportSink.h"

namespace ipc {

using MessageHandler = QANSocketEngine::MessageHandler;

// The 19 actions; built once.
const std::map<std::string, MessageHandler>& messageHandlers();

// `info[key]` when present and non-empty.
std::optional<std::string> getInfoData(const QANSocketMsgData& msg, const std::string& key);
// `info["engine_type"]` when it is "engine" or "wine", else the sender.
std::string getEngineProcessName(const QANSocketMsgData& msg);
bool getWineHadStartedApp(const QANSocketMsgData& msg);
// 0 when absent or not a decimal number (logged).
int32_t getRequesterPid(const QANSocketMsgData& msg);

// Where the handlers report (the reporting facade when empty; tests give their own).
void setReportSink(QANStoreReportSink sink);

}  // namespace ipc
