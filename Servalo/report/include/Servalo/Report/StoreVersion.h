#pragma once
// The store's version as the service reports it: read fresh at every call from the store
// bundle's Info.plist, else from the public key-value store, where the store writes it at
// its start.
//
//   StoreVersionSource source = StoreVersionSource::installed();
//   auto build = QANMarketInfoValue(source, kBuildNumberKey, kBuildNumberFallbackKey);
//   std::string version = storeAppVersion(source);   // "1.2.0(345)", "1.1.0" or ""

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace servalo::report {

inline constexpr const char* kShortVersionKey = "CFBundleShortVersionString";
inline constexpr const char* kShortVersionFallbackKey = "market_version";
inline constexpr const char* kBuildNumberKey = "CFBundleVersion";
inline constexpr const char* kBuildNumberFallbackKey = "market_buil_no";

struct StoreVersionSource {
    std::filesystem::path infoPlist;
    // Text under a key of the public key-value store.
    std::function<std::optional<std::string>(const std::string& key)> publicString;

    // The installed store bundle ("Storvane.app" in the applications folder) and the public
    // key-value store of the SDK bundle.
    static StoreVersionSource installed();
};

// The plist value when it is a non-empty text or a number (as its decimal text), else the
// public store's non-empty text under the fallback key, else nothing.
std::optional<std::string> QANMarketInfoValue(const StoreVersionSource& source,
                                              const std::string& plistKey,
                                              const std::string& fallbackKey);

// "short(build)", or the short version alone without a build number; "" without a short
// version.
std::string storeAppVersion(const StoreVersionSource& source);

}  // namespace servalo::report
