#include "KestromSysInfo/QANSystemInfoModels.h"

int64_t QANCPUInfo::vendor() const {
    if (cpuType == "Unknown") return 0;
    return isAppleSilicon ? 4 : 1;
}
