#include "CorvexConfigCheck.h"

#include <string>

#include "Corvex/Corvex.h"

namespace corvex {

namespace {

bool isPlainName(const std::string& name) {
    return name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

QANError refused(const std::string& message) {
    return QANError{CorvexErrorDomain, CorvexErrorBadConfig, message};
}

}  // namespace

QANError checkConfig(const CorvexConfig& config) {
    if (!config.identifier || config.identifier->empty()) {
        return refused("identifier is missing");
    }
    if (!isPlainName(*config.identifier)) {
        return refused("identifier must be a plain file name: " + *config.identifier);
    }
    if (config.destDictName && !isPlainName(*config.destDictName)) {
        return refused("destDictName must be a plain file name: " + *config.destDictName);
    }
    if (config.defaultLogLevel < QANMacLogLevelVerbose ||
        config.defaultLogLevel > QANMacLogLevelFatal) {
        return refused("defaultLogLevel must lie between 0 and 5: " +
                       std::to_string(config.defaultLogLevel));
    }
    return {};
}

}  // namespace corvex
