#pragma once
// Listeners of commands and plain requests. An operation left empty is one the listener does
// not answer: the client logs that and goes on. Every operation runs on the main queue.
//
//   auto listener = std::make_shared<IQANMacJsonCmdListener>();
//   listener->onJsonCmdResponse = [](const auto& response, const auto& request) { ... };
//   listener->onJsonCmdFail = [](const QANError& error, const auto& request) { ... };

#include <functional>
#include <memory>

#include "QANMacHttp/QANMacHttpRequest.h"
#include "QANMacHttp/QANMacHttpResponse.h"
#include "QANMacHttp/QANMacJsonCmdRequest.h"
#include "qan/error/qan_error.h"

struct IQANMacJsonCmdListener {
    std::function<void(const std::shared_ptr<QANMacJsonCmdResponse>& response,
                       const std::shared_ptr<QANMacJsonCmdRequest>& request)>
        onJsonCmdResponse;
    // `request` is null when none was given.
    std::function<void(const QANError& error, const std::shared_ptr<QANMacJsonCmdRequest>& request)>
        onJsonCmdFail;
};

struct IQANMacHttpListener {
    std::function<void(const std::shared_ptr<QANMacHttpResponse>& response,
                       const std::shared_ptr<QANMacHttpRequest>& request)>
        onRequestSucc;
    std::function<void(const QANError& error, const std::shared_ptr<QANMacHttpRequest>& request)>
        onRequetFail;
};
