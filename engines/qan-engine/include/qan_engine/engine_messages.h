#pragma once
// The records the stand-in engine sends on its own: the ready broadcast, heartbeats, events to
// the store and the answers to requests. The IPC engine fills `type`, `from` and `pid` when it
// sends them, and `request_id` and `to` of answers.

#include <cstdint>
#include <map>
#include <string>

#include "QANSocketClient/QANSocketMsgData.h"
#include "qan_engine/engine_options.h"

namespace qan_engine {

using Info = std::map<std::string, std::string>;

QANSocketMsgData eventTo(const std::string& action, const std::string& to,
                         std::optional<Info> info = std::nullopt);
QANSocketMsgData answer(const std::string& action, std::optional<Info> info = std::nullopt);
QANSocketMsgData errorAnswer(const std::string& action, int64_t code, const std::string& text);

// "engineIsReady" to every other process; the Android engine adds its version codes and the
// start session id it was given.
QANSocketMsgData readyBroadcast(Role role, const std::string& reportUUID);
// "engineHeartBeat" to the service, carrying the check and time-out intervals in seconds.
QANSocketMsgData heartbeat();

// The value of `key` in the record's info, empty when absent.
std::string infoValue(const QANSocketMsgData& message, const std::string& key);

}  // namespace qan_engine
