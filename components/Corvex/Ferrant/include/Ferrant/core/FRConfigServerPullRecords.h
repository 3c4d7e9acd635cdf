#pragma once
// The records of a configuration pull ("/v3/config/pull") and of a single changed key, as the
// configuration server exchanges them. Plain values; JSON goes through FRJsonFields.h.
// Optional members are left out of the JSON when unset.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ferrant/core/FRJsonFields.h"

namespace ferrant {

inline constexpr const char* kFRConfigPullPath = "/v3/config/pull";

struct FRConfigServerProperties {
    uint64_t platform = 0;
    std::optional<std::string> language;
    std::optional<std::string> sdkVersion;
    std::optional<std::string> guid;
    std::optional<std::string> appVersion;
    std::optional<std::string> osVersion;
    std::optional<std::string> bundleId;
    std::optional<std::string> sentu;
    std::optional<bool> is64Bit;
    std::optional<std::string> uniqueId;
    std::optional<std::string> manufacturer;
    std::optional<std::string> model;
    std::optional<std::string> appChannel;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("platform", r.platform);
        io.text("language", r.language);
        io.text("sdkVersion", r.sdkVersion);
        io.text("guid", r.guid);
        io.text("appVersion", r.appVersion);
        io.text("osVersion", r.osVersion);
        io.text("bundleId", r.bundleId);
        io.text("sentu", r.sentu);
        io.boolean("is64Bit", r.is64Bit);
        io.text("uniqueId", r.uniqueId);
        io.text("manufacturer", r.manufacturer);
        io.text("model", r.model);
        io.text("appChannel", r.appChannel);
    }
};

// Parameters of the A/B-test system (its members are snake_case on the wire).
struct FerrantVarixBizParams {
    std::optional<std::string> sdk_version;
    std::optional<nlohmann::json> model_server_params;  // string-keyed map
    std::optional<nlohmann::json> extra_params;         // string-keyed map
    uint8_t isInitRequest = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("sdk_version", r.sdk_version);
        io.object("model_server_params", r.model_server_params);
        io.object("extra_params", r.extra_params);
        io.flag("isInitRequest", r.isInitRequest);
    }
};

struct FRSystemBizParams {
    std::optional<FerrantVarixBizParams> tabBizParams;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.record("tabBizParams", r.tabBizParams);
    }
};

struct FRConfigServerPullParams {
    std::optional<std::vector<int64_t>> groupIDs;  // scene pulls only
    std::optional<std::string> key;
    std::optional<FRConfigServerProperties> properties;
    std::optional<nlohmann::json> customProperties;  // string-keyed map
    std::optional<bool> isDebugPackage;
    std::optional<bool> isParallelPull;            // parallel pulls by keys only
    std::optional<std::vector<std::string>> keys;  // pulls by keys only

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integers("groupIDs", r.groupIDs);
        io.text("key", r.key);
        io.record("properties", r.properties);
        io.object("customProperties", r.customProperties);
        io.boolean("isDebugPackage", r.isDebugPackage);
        io.boolean("isParallelPull", r.isParallelPull);
        io.texts("keys", r.keys);
    }
};

struct FRConfigServerPullRequest {
    std::optional<std::string> systemID;
    std::optional<std::string> appID;
    std::optional<std::string> sign;
    int64_t timestamp = 0;
    uint64_t pullType = 0;
    std::optional<FRConfigServerPullParams> pullParams;
    std::optional<std::string> env;
    std::optional<std::string> context;
    std::optional<std::string> taskChecksum;
    uint64_t target = 0;
    std::optional<FRSystemBizParams> systemBizParams;
    uint64_t configType = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("systemID", r.systemID);
        io.text("appID", r.appID);
        io.text("sign", r.sign);
        io.integer("timestamp", r.timestamp);
        io.integer("pullType", r.pullType);
        io.record("pullParams", r.pullParams);
        io.text("env", r.env);
        io.text("context", r.context);
        io.text("taskChecksum", r.taskChecksum);
        io.integer("target", r.target);
        io.record("systemBizParams", r.systemBizParams);
        io.integer("configType", r.configType);
    }
};

struct Report {
    int64_t hitSubTaskID = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("hitSubTaskID", r.hitSubTaskID);
    }
};

// The content of a changed key's `value` text.
struct FRServerConfigDetailInfo {
    uint64_t config_value_type = 0;
    std::optional<std::string> config_value;
    uint64_t switch_state = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("config_value_type", r.config_value_type);
        io.text("config_value", r.config_value);
        io.integer("switch_state", r.switch_state);
    }
};

// The content of an A/B-test value's `expData` text.
struct FRGrayPolicyInfo {
    int32_t sGrayPolicyId = 0;
    int32_t bucket = 0;
    float percentage = 0;
    std::optional<nlohmann::json> params;  // string-keyed map
    std::optional<std::string> assignment;
    std::optional<std::string> expName;
    int32_t moduleBuckets = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("sGrayPolicyId", r.sGrayPolicyId);
        io.integer("bucket", r.bucket);
        io.real("percentage", r.percentage);
        io.object("params", r.params);
        io.text("assignment", r.assignment);
        io.text("expName", r.expName);
        io.integer("moduleBuckets", r.moduleBuckets);
    }
};

struct FerrantVarixConfigContent {
    std::optional<std::string> expData;
    int64_t conditionID = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("expData", r.expData);
        io.integer("conditionID", r.conditionID);
    }
};

struct FRSystemBizConfigContent {
    std::optional<FerrantVarixConfigContent> tab;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.record("tab", r.tab);
    }
};

// One changed key. Operations: 0 unchanged, 1 set, 2 delete; others are ignored.
struct FRServerConfigInfo {
    std::optional<std::string> key;
    std::optional<std::string> value;
    uint64_t op = 0;
    std::optional<std::string> debugInfo;
    std::optional<Report> report;
    std::optional<FRSystemBizConfigContent> bizContent;
    // Parsed from `value` by the session; never read from or written to JSON.
    std::optional<FRServerConfigDetailInfo> detailInfo;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("key", r.key);
        io.text("value", r.value);
        io.integer("op", r.op);
        io.text("debugInfo", r.debugInfo);
        io.record("report", r.report);
        io.record("bizContent", r.bizContent);
    }

    std::string description() const;
};

// One page of a pull answer.
struct FRConfigServerPullResponse {
    uint64_t code = 0;
    std::optional<std::string> msg;
    std::optional<std::vector<FRServerConfigInfo>> configs;
    std::optional<std::string> context;
    uint32_t interval = 0;
    std::optional<nlohmann::json> bizData;  // string-keyed map
    uint8_t hasNext = 0;
    std::optional<nlohmann::json> hitSubTaskTag;  // array, elements kept as sent
    uint32_t sampling = 0;
    uint32_t softInterval = 0;
    uint32_t hardInterval = 0;
    uint8_t isCfgChangeReport = 0;
    uint64_t serverTime = 0;
    uint8_t closeCrellReport = 0;
    uint8_t isOverwrite = 0;
    uint8_t isPravikFullReport = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("code", r.code);
        io.text("msg", r.msg);
        io.records("configs", r.configs);
        io.text("context", r.context);
        io.integer("interval", r.interval);
        io.object("bizData", r.bizData);
        io.flag("hasNext", r.hasNext);
        io.array("hitSubTaskTag", r.hitSubTaskTag);
        io.integer("sampling", r.sampling);
        io.integer("softInterval", r.softInterval);
        io.integer("hardInterval", r.hardInterval);
        io.flag("isCfgChangeReport", r.isCfgChangeReport);
        io.integer("serverTime", r.serverTime);
        io.flag("closeCrellReport", r.closeCrellReport);
        io.flag("isOverwrite", r.isOverwrite);
        io.flag("isPravikFullReport", r.isPravikFullReport);
    }
};

}  // namespace ferrant
