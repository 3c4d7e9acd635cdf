#include "Ferrant/core/FRConfigServerPullRecords.h"

#include <string>

namespace ferrant {

std::string FRServerConfigInfo::description() const {
    return "{\n  key: " + key.value_or("(null)") + ", \n  value: " + value.value_or("(null)") +
           ", \n  op:" + std::to_string(op) +
           ", \n  hitSubTask:" + std::to_string(report ? report->hitSubTaskID : 0) + " \n}";
}

}  // namespace ferrant
