#pragma once
// The rows of the environment check table, built afresh from the system information service.

#include <string>
#include <vector>

#include "KestromSysInfo/SystemInfo.h"
#include "KestromWindows/EnvironmentItem.h"

namespace kestrom::windows {

// "%@ / %@ (%.1f%%) | 可用: %@"; a total of zero gives 0.0 rather than a division by zero.
std::string usageText(uint64_t used, uint64_t total, uint64_t available);

// One row per power source: "电池" alone, or "电池1", "电池2", … with "name | status" values.
std::vector<EnvironmentItem> batteryItems(const std::vector<SystemInfo::BatteryInfo>& batteries);

// Whether a row holds a fact that changes while the window is open.
bool isDynamicItem(const std::string& title);

std::vector<EnvironmentItem> environmentItems(const SystemInfo& info);

}  // namespace kestrom::windows
