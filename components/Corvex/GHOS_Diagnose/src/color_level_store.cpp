#include "color_level_store.h"

#include <mutex>
#include <string>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "GHOS_Diagnose/GHOSLogger.h"
#include "qan/defaults/defaults.h"
#include "qan/lifecycle/process_identity.h"

namespace ghos {
namespace {

namespace defaults = qan::defaults;

std::string standardDomain() {
    auto id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    return id.empty() ? "QANAppNoBundleId" : id;
}

// Load-modify-save of the domain file must not interleave between loggers of this process.
std::mutex& domainMutex() {
    static std::mutex mutex;
    return mutex;
}

template <class Change>
void changeDomain(Change change) {
    std::lock_guard lock(domainMutex());
    const std::string domain = standardDomain();
    auto loaded = defaults::Defaults::load(domain);
    if (!loaded) {
        printConsoleLine("GHOSLog cannot read user defaults: " + loaded.error());
        return;
    }
    defaults::Dictionary values = loaded.value();
    change(values);
    if (auto saved = defaults::Defaults::save(domain, values); !saved) {
        printConsoleLine("GHOSLog cannot save user defaults: " + saved.error());
    }
}

}  // namespace

std::optional<ColorLevel> loadColorLevel() {
    std::lock_guard lock(domainMutex());
    auto loaded = defaults::Defaults::load(standardDomain());
    if (!loaded) return std::nullopt;
    auto it = loaded.value().find(kGHOSLogColorInfoKey);
    if (it == loaded.value().end()) return std::nullopt;
    const auto* dict = it->second.get<defaults::Dictionary>();
    if (dict == nullptr) return std::nullopt;
    ColorLevel color;
    if (auto level = dict->find(kGHOSLogColorLevelKey); level != dict->end()) {
        if (const auto* n = level->second.get<int64_t>()) color.level = *n;
    }
    if (auto end = dict->find(kGHOSLogColorEndTimeKey); end != dict->end()) {
        if (const auto* n = end->second.get<int64_t>()) color.endTime = *n;
    }
    return color;
}

void saveColorLevel(const ColorLevel& color) {
    changeDomain([&](defaults::Dictionary& values) {
        values[kGHOSLogColorInfoKey] = defaults::Dictionary{
            {kGHOSLogColorLevelKey, color.level}, {kGHOSLogColorEndTimeKey, color.endTime}};
    });
}

void removeColorLevel() {
    changeDomain([](defaults::Dictionary& values) { values.erase(kGHOSLogColorInfoKey); });
}

}  // namespace ghos
