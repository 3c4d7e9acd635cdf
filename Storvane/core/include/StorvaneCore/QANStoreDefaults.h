#pragma once
// The store program's standard user defaults, domain "com.velmora.qanmac".
//
//   auto& defaults = QANStoreDefaults::standard();
//   if (!defaults.boolForKey("QAN_IsFirstLaunch_App")) defaults.setBool(true,
//   "QAN_IsFirstLaunch_App");
//
// Every call reads the domain file afresh and every change is written through at once, so
// there is nothing to synchronise. A write that fails is logged and answers false; a domain
// file that cannot be parsed is left as it is and reads as empty.

#include <mutex>
#include <optional>
#include <string>

#include "qan/defaults/value.h"

class QANStoreDefaults {
  public:
    static constexpr const char* kDomain = "com.velmora.qanmac";

    static QANStoreDefaults& standard();

    explicit QANStoreDefaults(std::string domain);
    QANStoreDefaults(const QANStoreDefaults&) = delete;
    QANStoreDefaults& operator=(const QANStoreDefaults&) = delete;

    std::optional<qan::defaults::Value> objectForKey(const std::string& key) const;
    // NO when missing or not a boolean.
    bool boolForKey(const std::string& key) const;
    // None when missing or not text.
    std::optional<std::string> stringForKey(const std::string& key) const;

    bool setObject(const qan::defaults::Value& value, const std::string& key);
    bool setBool(bool value, const std::string& key);
    bool setString(const std::string& value, const std::string& key);
    bool removeObjectForKey(const std::string& key);

  private:
    bool change(const std::string& key, const std::optional<qan::defaults::Value>& value);

    std::string domain_;
    // Read-modify-write of the domain file must not interleave inside this process.
    mutable std::mutex mutex_;
};
