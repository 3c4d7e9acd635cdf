#pragma once
// Whether this installation runs as a promotion build for one featured app, read from the
// public key-value store (QANMacTessel must be set up), with fixed defaults.
//
//   if (QANPromotionConfig::isPromotionMode()) title = QANPromotionConfig::appDisplayName();
//   QANPromotionConfig::logCurrentConfig();   // to the console

#include <optional>
#include <string>

class QANPromotionConfig {
  public:
    static bool isPromotionMode();                         // "is_promotion_mode", NO
    static std::optional<std::string> promotionPkgName();  // non-empty "promotion_pkg_name"
    static std::string promotionAppName();                 // non-empty value, else "鹅鸭杀"
    static std::string channel();                          // stored value, else "2100200129"
    static std::string appDisplayName();
    static void logCurrentConfig();
};
