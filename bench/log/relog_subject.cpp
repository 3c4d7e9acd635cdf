#include "relog_subject.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/time.h>
#include <utility>

#include "scratch_dir.h"
#include "tarn/comm/relogger_info.h"
#include "tarn/log/relog.h"
#include "tarn/log/secp256k1.h"
#include "tarn/log/testing/block_reader.h"

namespace qan::bench {
namespace {

constexpr const char* kNamePrefix = "bench";
constexpr std::array<const char*, 8> kThreadNames = {"bench-0", "bench-1", "bench-2", "bench-3",
                                                     "bench-4", "bench-5", "bench-6", "bench-7"};

std::string Hex(const uint8_t* bytes, size_t size) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// A named instance with an asynchronous appender, written to the way the log-diagnosis
// service does: fill a record, ask the instance whether the level is on, write through it.
class RelogSubject final : public LogSubject {
  public:
    explicit RelogSubject(RelogVariant variant) : variant_(std::move(variant)) {}

    std::string name() const override { return variant_.name; }

    bool open(const std::filesystem::path& dir, std::string& error) override {
        ReLogConfig config;
        config.mode = kAppenderAsync;
        config.log_dir = dir.string();
        config.name_prefix = kNamePrefix;
        config.compression = variant_.compression;
        config.compression_level = variant_.compression_level;
        if (variant_.server_key) {
            uint8_t server_public[tarn::log::kSecp256k1PublicKeyLen];
            if (!tarn::log::Secp256k1MakeKey(server_public, server_private_.data())) {
                error = "cannot make a server key pair";
                return false;
            }
            config.server_key = Hex(server_public, sizeof server_public);
        }
        handle_ = tarn::relog::NewReloggerInstance(config, kLevelInfo);
        if (handle_ == 0) {
            error = "NewReloggerInstance failed";
            return false;
        }
        return true;
    }

    void write(const LogMessage& message) override {
        if (!tarn::relog::IsEnabledFor(handle_, kLevelInfo)) {
            return;
        }
        ReLoggerInfo_t info = RELOGGER_INFO_INIT;
        info.level = kLevelInfo;
        info.tag = kNamePrefix;
        info.file = __FILE__;
        info.function = "write";
        info.line = __LINE__;
        info.thread_name =
            kThreadNames[static_cast<size_t>(message.thread_index) % kThreadNames.size()];
        gettimeofday(&info.time, nullptr);
        tarn::relog::ReloggerWrite(handle_, &info, message.text.data());
    }

    // Releasing the instance closes its appender at once: the flush thread writes the open
    // block and ends before the call returns; only the freeing of the objects is delayed.
    void close() override {
        tarn::relog::ReleaseReloggerInstance(kNamePrefix);
        handle_ = 0;
    }

    int64_t countRecords(const std::filesystem::path& dir) const override {
        std::optional<tarn::log::testing::ServerKey> key;
        if (variant_.server_key) {
            key.emplace();
            std::copy(server_private_.begin(), server_private_.end(), key->private_key.begin());
        }
        int64_t count = 0;
        const bool complete = ForEachFile(dir, [&](const std::filesystem::directory_entry& file) {
            if (file.path().extension() == ".relog") {
                count += CountMarkers(tarn::log::testing::DecodeFiles({file.path()}, key));
            }
        });
        return complete ? count : -1;
    }

    std::vector<std::string> workingFileSuffixes() const override { return {".mmap3"}; }

  private:
    RelogVariant variant_;
    uintptr_t handle_ = 0;
    std::array<uint8_t, tarn::log::kSecp256k1PrivateKeyLen> server_private_{};
};

}  // namespace

std::unique_ptr<LogSubject> MakeRelogSubject(const RelogVariant& variant) {
    return std::make_unique<RelogSubject>(variant);
}

}  // namespace qan::bench
