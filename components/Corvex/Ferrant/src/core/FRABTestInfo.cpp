#include "Ferrant/core/FRABTestInfo.h"

#include "Ferrant/core/FRKeyedArchive.h"

namespace ferrant {

FRABTestInfo FRABTestInfo::fromGrayPolicyInfo(const FRGrayPolicyInfo& policy) {
    FRABTestInfo info;
    info.sGrayPolicyId = policy.sGrayPolicyId;
    info.expName = policy.expName;
    info.bucket = policy.bucket;
    info.moduleBuckets = policy.moduleBuckets;
    info.percentage = policy.percentage;
    info.params = policy.params;
    info.assignment = policy.assignment;
    return info;
}

tessel::Bytes FRABTestInfo::archive() const {
    FRKeyedArchiver out;
    out.encodeInt("sGrayPolicyId", sGrayPolicyId);
    if (expName) out.encodeString("expName", *expName);
    out.encodeInt("bucket", bucket);
    out.encodeInt("moduleBuckets", moduleBuckets);
    out.encodeDouble("percentage", percentage);
    if (params) out.encodeString("params", params->dump());
    if (assignment) out.encodeString("assignment", *assignment);
    return out.finish();
}

std::optional<FRABTestInfo> FRABTestInfo::unarchive(const tessel::Bytes& bytes,
                                                    std::string* error) {
    auto in = FRKeyedUnarchiver::open(bytes, error);
    if (!in) {
        return std::nullopt;
    }
    FRABTestInfo info;
    double percentage = 0;
    std::optional<std::string> params;
    const bool ok =
        in->decodeInt32("sGrayPolicyId", info.sGrayPolicyId) &&
        in->decodeString("expName", info.expName) && in->decodeInt32("bucket", info.bucket) &&
        in->decodeInt32("moduleBuckets", info.moduleBuckets) &&
        in->decodeDouble("percentage", percentage) && in->decodeString("params", params) &&
        in->decodeString("assignment", info.assignment);
    if (!ok) {
        if (error) *error = in->error();
        return std::nullopt;
    }
    info.percentage = static_cast<float>(percentage);
    if (params) {
        auto parsed = nlohmann::json::parse(*params, nullptr, /*allow_exceptions=*/false);
        if (!parsed.is_object()) {
            if (error) *error = "entry \"params\" is not a JSON object";
            return std::nullopt;
        }
        info.params = std::move(parsed);
    }
    return info;
}

}  // namespace ferrant
