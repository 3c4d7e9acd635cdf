#include "KestromBase/QANPromotionConfig.h"

#include <iostream>

#include "QANMacTessel/QANMacTessel.h"

namespace {

constexpr const char* kDefaultAppName = "鹅鸭杀";
constexpr const char* kDefaultChannel = "2100200129";
constexpr const char* kProductName = "VelmoraQandor";

std::optional<std::string> storedText(const char* key) {
    return QANMacTessel::publicTessel().getStringForKey(std::string(key));
}

}  // namespace

bool QANPromotionConfig::isPromotionMode() {
    return QANMacTessel::publicTessel().getBoolForKey(std::string("is_promotion_mode"), false);
}

std::optional<std::string> QANPromotionConfig::promotionPkgName() {
    auto name = storedText("promotion_pkg_name");
    if (!name || name->empty()) return std::nullopt;
    return name;
}

std::string QANPromotionConfig::promotionAppName() {
    auto name = storedText("promotion_app_name");
    return name && !name->empty() ? *name : kDefaultAppName;
}

std::string QANPromotionConfig::channel() {
    return storedText("channel").value_or(kDefaultChannel);
}

std::string QANPromotionConfig::appDisplayName() {
    if (!isPromotionMode()) return kProductName;
    const std::string name = promotionAppName();
    return name.empty() ? kProductName : name;
}

void QANPromotionConfig::logCurrentConfig() {
    const char* prefix = "[QANPromotionConfig] ";
    const char* separator = "════════════════════════════════════════════════";
    std::cerr << prefix << separator << "\n"
              << prefix << "运行时配置（优先 Tessel > 编译时默认值）:\n"
              << prefix << "  isPromotionMode = " << (isPromotionMode() ? "YES" : "NO") << "\n"
              << prefix << "  promotionPkgName = " << promotionPkgName().value_or("(null)") << "\n"
              << prefix << "  promotionAppName = " << promotionAppName() << "\n"
              << prefix << "  channel = " << channel() << "\n"
              << prefix << "  appDisplayName = " << appDisplayName() << "\n"
              << prefix << separator << std::endl;
}
