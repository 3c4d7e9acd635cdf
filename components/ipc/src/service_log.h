#pragma once
// Log lines of the service installer carry the tag "QANServerInstaller".

#include "../QANSocketClient/src/ipc_log.h"

#define INSTALLER_LOG(level, ...) PIPLET_LOG((level), "QANServerInstaller", __VA_ARGS__)
