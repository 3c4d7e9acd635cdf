#pragma once
// The encrypted envelope and the records of the configuration server's other exchanges:
// values by task ids, batch pulls, SDK switches and joining an experiment.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ferrant/core/FRConfigServerPullRecords.h"
#include "Ferrant/core/FRJsonFields.h"

namespace ferrant {

inline constexpr const char* kFRConfigBatchPullPath = "/v3/config/batchpull";
inline constexpr const char* kFRConfigGetPath = "/v2/config/get";
inline constexpr const char* kFRSDKConfigGetPath = "/v1/sdkconfig/get";
inline constexpr const char* kFRAddExpPath = "/v2/exp/addrequest";

// The body of an enveloped request: the record's JSON under AES-CTR, the AES key under the
// server's RSA public key, both Base64.
struct FREncryptRequest {
    std::optional<std::string> cipher_text;
    std::optional<std::string> debug_info;  // never set by the SDK
    int64_t public_key_version = 0;
    std::optional<std::string> pull_key;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("cipher_text", r.cipher_text);
        io.text("debug_info", r.debug_info);
        io.integer("public_key_version", r.public_key_version);
        io.text("pull_key", r.pull_key);
    }
};

struct FREncryptResponse {
    std::optional<std::string> cipher_text;
    uint32_t ret_code = 0;
    std::optional<std::string> ret_msg;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("cipher_text", r.cipher_text);
        io.integer("ret_code", r.ret_code);
        io.text("ret_msg", r.ret_msg);
    }
};

struct FRConfigServerGetRequest {
    std::optional<std::string> systemID;
    std::optional<std::string> appID;
    std::optional<std::string> sign;
    int64_t timestamp = 0;
    std::optional<nlohmann::json> taskIDs;  // array, elements as the caller gave them
    uint64_t target = 0;
    std::optional<std::string> guid;
    std::optional<bool> isDebugPackage;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("systemID", r.systemID);
        io.text("appID", r.appID);
        io.text("sign", r.sign);
        io.integer("timestamp", r.timestamp);
        io.array("taskIDs", r.taskIDs);
        io.integer("target", r.target);
        io.text("guid", r.guid);
        io.boolean("isDebugPackage", r.isDebugPackage);
    }
};

struct FRConfigServerGetResponse {
    uint64_t code = 0;
    std::optional<std::string> msg;
    std::optional<std::map<std::string, FRServerConfigInfo>> taskIDConfig;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("code", r.code);
        io.text("msg", r.msg);
        io.recordMap("taskIDConfig", r.taskIDConfig);
    }
};

struct FRConfigServerBatchPullRequest {
    std::optional<std::vector<FREncryptRequest>> reqList;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.records("req_list", r.reqList);
    }
};

struct FRConfigServerBatchPullResponse {
    // Per member request, keyed by that request's sign: the JSON object of its
    // FREncryptResponse.
    std::optional<nlohmann::json> rspDic;
    uint8_t notBatchMerge = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.object("rsp_list", r.rspDic);
        io.flag("not_batch_merge", r.notBatchMerge);
    }
};

struct FRSDKConfigServerGetConfigRequest {
    std::optional<std::string> systemID;
    std::optional<std::string> appID;
    uint64_t platform = 0;
    std::optional<std::string> appVersion;
    std::optional<std::string> sentu;
    std::optional<std::string> uniqueId;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("system_id", r.systemID);
        io.text("app_id", r.appID);
        io.integer("platform", r.platform);
        io.text("app_version", r.appVersion);
        io.text("sentu", r.sentu);
        io.text("unique_id", r.uniqueId);
    }
};

struct FRSDKConfigData {
    uint8_t tabGray = 0;
    uint8_t tabDataCheck = 0;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.flag("tab_gray", r.tabGray);
        io.flag("tab_data_check", r.tabDataCheck);
    }
};

struct FRSDKConfigServerGetResponse {
    uint64_t code = 0;
    std::optional<std::string> msg;
    std::optional<FRSDKConfigData> data;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("ret_code", r.code);
        io.text("ret_msg", r.msg);
        io.record("data", r.data);
    }
};

struct FRAddExpListRequest {
    std::optional<std::string> appID;
    std::optional<std::string> systemID;
    uint64_t target = 0;
    std::optional<std::string> sign;
    int64_t timestamp = 0;
    std::optional<std::string> QRCodeID;
    std::optional<std::string> IDType;
    std::optional<std::string> IDValue;
    std::optional<std::string> envID;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.text("appID", r.appID);
        io.text("systemID", r.systemID);
        io.integer("target", r.target);
        io.text("sign", r.sign);
        io.integer("timestamp", r.timestamp);
        io.text("QRCodeID", r.QRCodeID);
        io.text("IDType", r.IDType);
        io.text("IDValue", r.IDValue);
        io.text("envID", r.envID);
    }
};

struct FRAddExpListResponse {
    uint64_t code = 0;
    std::optional<std::string> msg;

    template <class IO, class Self>
    static void mapFields(IO& io, Self& r) {
        io.integer("code", r.code);
        io.text("msg", r.msg);
    }
};

}  // namespace ferrant
