#include "StandardDefaults.h"

#include "qan/defaults/defaults.h"
#include "qan/lifecycle/process_identity.h"

namespace kestrom::detail {
namespace {

// Read-modify-write of the domain file must not interleave inside this process.
std::mutex& domainMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::string standardDefaultsDomain() {
    std::string id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    return id.empty() ? "QANAppNoBundleId" : id;
}

std::optional<std::string> readStandardDefaultsText(const std::string& key) {
    std::lock_guard<std::mutex> lock(domainMutex());
    auto loaded = qan::defaults::Defaults::load(standardDefaultsDomain());
    if (!loaded) return std::nullopt;
    auto found = loaded.value().find(key);
    if (found == loaded.value().end()) return std::nullopt;
    if (const auto* text = found->second.get<std::string>()) return *text;
    return std::nullopt;
}

bool writeStandardDefaultsText(const std::string& key, const std::string& value,
                               std::string& failure) {
    std::lock_guard<std::mutex> lock(domainMutex());
    const std::string domain = standardDefaultsDomain();
    auto loaded = qan::defaults::Defaults::load(domain);
    if (!loaded) {
        failure = loaded.error();
        return false;
    }
    qan::defaults::Dictionary values = loaded.value();
    values[key] = value;
    auto saved = qan::defaults::Defaults::save(domain, values);
    if (!saved) failure = saved.error();
    return saved.ok();
}

}  // namespace kestrom::detail
