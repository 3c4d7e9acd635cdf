#pragma once
// The device-identifier service of this product: a random identifier pair and token per
// user, made once and kept in a 0600 file under the data folder, so that every program of
// the user answers the same pair. Nothing is derived from hardware serials.
//
//   SentuLocalService service;                    // SentuLocalService::defaultFolder()
//   service.setMainInstance(true);                // only the main instance creates the file
//   service.start();
//   SentuContent ids = service.fetchSync();       // {16 hex digits, 36-character UUID}
//
// A record that cannot be read is answered as empty identifiers, and a file that holds no
// valid record is replaced only by a main instance.

#include <filesystem>
#include <memory>
#include <string>

#include "QANMacSentu/SentuService.h"

class SentuLocalService final : public SentuService {
  public:
    static constexpr const char* kVersion = "1.0.0";

    // The identity belongs to the user, so every application key shares it.
    explicit SentuLocalService(std::filesystem::path folder = defaultFolder());
    ~SentuLocalService() override;
    SentuLocalService(const SentuLocalService&) = delete;
    SentuLocalService& operator=(const SentuLocalService&) = delete;

    // The per-user folder of the identity file.
    static std::filesystem::path defaultFolder();

    void setMainInstance(bool isMain) override;
    void setDebugMode(bool debug) override;
    void setLogCallback(LogCallback callback) override;
    void start() override;

    SentuContent fetchSync() override;
    void fetchAsync(FetchCompletion completion) override;

    std::string token() override;
    std::string version() const override { return kVersion; }
    SentuKeyGenerator* keyGenerator() override;

    struct State;

  private:
    std::shared_ptr<State> state_;  // shared with fetches still running
};
