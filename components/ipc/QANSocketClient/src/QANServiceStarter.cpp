#include "QANSocketClient/QANServiceStarter.h"

#include "Piplet/ServerInstaller.h"

QANServiceStarter defaultQANServiceStarter() {
    QANServiceStarter starter;
    starter.startLaunchAgent = [] { return startServer(); };
    starter.startWithTask = [](const std::string& path) { return startServerWithTask(path); };
    starter.defaultServerPath = [] { return getDefaultServerPath(); };
    return starter;
}
