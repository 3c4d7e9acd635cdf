#include "KestromWebView/QANWKWebViewConfig.h"

#include <QUuid>

namespace {

QANWKWebViewConfig::GlobalRequestHeadersBlock& globalBlock() {
    static QANWKWebViewConfig::GlobalRequestHeadersBlock block;
    return block;
}

}  // namespace

QANWKWebViewConfig QANWKWebViewConfig::initWithProcess(const std::string& processName,
                                                       const std::string& windowId) {
    QANWKWebViewConfig config;
    config.processName = processName;
    config.windowId =
        windowId.empty()
            ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString()
            : windowId;
    return config;
}

void QANWKWebViewConfig::setGlobalRequestHeadersBlock(GlobalRequestHeadersBlock block) {
    globalBlock() = std::move(block);
}

QANWKWebViewConfig::GlobalRequestHeadersBlock QANWKWebViewConfig::globalRequestHeadersBlock() {
    return globalBlock();
}

QANHeaderMap QANWKWebViewConfig::requestHeaders() const {
    if (requestHeadersBlock) return requestHeadersBlock();
    if (const auto& global = globalBlock()) return global(windowId);
    return {};
}
