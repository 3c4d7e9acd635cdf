#pragma once
// An ordered list of install records with at most one record per package name.

#include <optional>
#include <string>
#include <vector>

#include "StorvanePackages/InstallApkInfo.h"

namespace storvane::packages {

// The first record with the package name.
inline std::optional<InstallApkInfo> findRecord(const std::vector<InstallApkInfo>& list,
                                                const std::string& pkgName) {
    for (const InstallApkInfo& app : list) {
        if (app.pkgName == pkgName) return app;
    }
    return std::nullopt;
}

// Replaces the record with the same package name in place, else appends it.
inline void replaceOrAppend(std::vector<InstallApkInfo>& list, const InstallApkInfo& info) {
    for (InstallApkInfo& app : list) {
        if (app.pkgName == info.pkgName) {
            app = info;
            return;
        }
    }
    list.push_back(info);
}

}  // namespace storvane::packages
