#pragma once
// The device id as the store's reporters ask for it: the 36-character id now, or a fetch
// that answers once, on the main queue.
//
//   QANSentuSource sentu = QANSentuSource::system();
//   if (sentu.current().empty()) sentu.fetch([](const std::string& sentu36) { ... });

#include <functional>
#include <string>

struct QANSentuSource {
    using Answer = std::function<void(const std::string& sentu36)>;

    std::function<std::string()> current;
    std::function<void(Answer)> fetch;

    // The device-id service (QANMacSentu).
    static QANSentuSource system();
};
