#pragma once
// What the device-identifier facade needs of a device-identifier service.
//
//   std::unique_ptr<SentuService> service = std::make_unique<SentuLocalService>(appKey);
//   service->setMainInstance(true);
//   service->setLogCallback([](const std::string& line) { ... });
//   service->start();
//   SentuContent now = service->fetchSync();
//   service->fetchAsync([](SentuContent content) { ... });   // on any thread
//
// Either identifier of a content record may be empty. Implementations are thread-safe.

#include <functional>
#include <optional>
#include <string>

// One answer of the service: the 16-character identifier and the 36-character one.
struct SentuContent {
    std::string oldSentu;
    std::string newSentu;

    bool operator==(const SentuContent&) const = default;
};

// Derives per-business security keys; the service hands out its default instance.
class SentuKeyGenerator {
  public:
    virtual ~SentuKeyGenerator() = default;

    // False when the generator cannot be used.
    virtual bool initialize(const std::string& appKey, const std::string& appVersion) = 0;
    // Nothing when no key can be made (for instance before initialize()).
    virtual std::optional<std::string> generate(const std::string& busId,
                                                const std::string& sentu36,
                                                const std::string& busInfos) = 0;
};

class SentuService {
  public:
    using LogCallback = std::function<void(const std::string& line)>;
    using FetchCompletion = std::function<void(SentuContent content)>;

    virtual ~SentuService() = default;

    virtual void setMainInstance(bool isMain) = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual void setLogCallback(LogCallback callback) = 0;
    virtual void start() = 0;

    virtual SentuContent fetchSync() = 0;
    // The completion runs once, on a thread of the service's choosing.
    virtual void fetchAsync(FetchCompletion completion) = 0;

    // A secret the backend exchanges for the two identifiers; empty when there is none.
    virtual std::string token() = 0;
    virtual std::string version() const = 0;
    // The default key generator, or null when the service has none.
    virtual SentuKeyGenerator* keyGenerator() = 0;
};
