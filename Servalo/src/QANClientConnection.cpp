#include "Servalo/QANClientConnection.h"

#include <cstdio>

namespace servalo {

std::string QANClientConnection::description() const {
    char text[320];
    std::snprintf(text, sizeof text,
                  "QANClientConnection-pid:%d, type:%s, fd:%d, registerTime:%.3f", processPID,
                  processType.c_str(), socketFd, registerTime);
    return text;
}

}  // namespace servalo
