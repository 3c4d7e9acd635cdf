#include "KestromWindowState/QANSharedAppWindowState.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SharedAppWindowStateFormat.h"
#include "WindowStateLog.h"

using namespace kestrom::windowstate;

namespace {

static_assert(std::atomic_ref<int32_t>::is_always_lock_free &&
                  std::atomic_ref<int64_t>::is_always_lock_free &&
                  std::atomic_ref<uint8_t>::is_always_lock_free,
              "fields shared between processes need lock-free atomics");

template <class T>
std::atomic_ref<T> field(unsigned char* base, std::size_t offset) {
    return std::atomic_ref<T>(*reinterpret_cast<T*>(base + offset));
}

int64_t nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Whether the zero-terminated name of a slot is `stored`.
bool nameIs(const unsigned char* slot, const std::string& stored) {
    return std::memcmp(slot + kNameOffset, stored.data(), stored.size()) == 0 &&
           slot[kNameOffset + stored.size()] == 0;
}

}  // namespace

QANAppStateSnapshot::QANAppStateSnapshot(std::string packageName, int32_t screenState,
                                         bool isOnActiveSpace, int64_t lastUpdateTimestamp)
    : packageName_(std::move(packageName)),
      screenState_(screenState),
      isOnActiveSpace_(isOnActiveSpace),
      lastUpdateTimestamp_(lastUpdateTimestamp) {}

std::string QANAppStateSnapshot::description() const {
    return "<QANAppStateSnapshot: " + packageName_ +
           " screenState=" + std::to_string(screenState_) +
           " isOnActiveSpace=" + std::to_string(isOnActiveSpace_ ? 1 : 0) +
           " timestamp=" + std::to_string(lastUpdateTimestamp_) + ">";
}

QANSharedAppWindowState& QANSharedAppWindowState::sharedInstance() {
    static QANSharedAppWindowState* instance = new QANSharedAppWindowState();
    return *instance;
}

QANSharedAppWindowState::~QANSharedAppWindowState() {
    if (data_) ::munmap(data_, kObjectSize);
    if (fd_ >= 0) ::close(fd_);
    WINDOW_STATE_INFO("QANSharedState dealloc");
}

std::string QANSharedAppWindowState::sharedMemoryNameForIdentifier(
    const std::optional<std::string>& identifier) {
    return std::string(kNamePrefix) + identifier.value_or(kDefaultIdentifier);
}

std::string QANSharedAppWindowState::storedPackageName(const std::string& packageName) {
    if (packageName.size() <= kMaxNameLength) return packageName;
    std::size_t cut = kMaxNameLength;
    // Back to the first byte of the character that would not fit whole.
    while (cut > 0 && (static_cast<unsigned char>(packageName[cut]) & 0xC0) == 0x80) --cut;
    WINDOW_STATE_WARN("PackageName truncated: '%@' (length=%zu, max=%d)", packageName.c_str(),
                      packageName.size(), static_cast<int>(kMaxNameLength));
    return packageName.substr(0, cut);
}

bool QANSharedAppWindowState::setupWithIdentifier(const std::optional<std::string>& identifier) {
    if (data_) {
        WINDOW_STATE_INFO("Shared memory already initialized");
        return true;
    }
    sharedMemoryName_ = sharedMemoryNameForIdentifier(identifier);
    const int fd = ::shm_open(sharedMemoryName_.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        WINDOW_STATE_ERROR("Failed to create shared memory: %s", std::strerror(errno));
        return false;
    }
    auto fail = [fd](const char* format) {
        WINDOW_STATE_ERROR(format, std::strerror(errno));
        ::close(fd);
        return false;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail("Failed to get shared memory stat: %s");
    if (info.st_size == static_cast<off_t>(kObjectSize)) {
        WINDOW_STATE_INFO("Opened existing shared memory with size %zu bytes", kObjectSize);
    } else if (info.st_size == 0) {
        if (::ftruncate(fd, static_cast<off_t>(kObjectSize)) != 0)
            return fail("Failed to set shared memory size: %s");
        WINDOW_STATE_INFO("Created new shared memory with size %zu bytes", kObjectSize);
    } else {
        // Mapping it would reach past its end or read a layout that is not ours.
        WINDOW_STATE_ERROR("Shared memory size mismatch: expected %zu, got %lld; not using it",
                           kObjectSize, static_cast<long long>(info.st_size));
        ::close(fd);
        return false;
    }
    void* mapped = ::mmap(nullptr, kObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return fail("Failed to map shared memory: %s");
    fd_ = fd;
    data_ = static_cast<unsigned char*>(mapped);
    WINDOW_STATE_INFO("Successfully initialized shared memory: %@", sharedMemoryName_.c_str());
    return true;
}

unsigned char* QANSharedAppWindowState::slot(int32_t index) const {
    return data_ + kSlotsOffset + kSlotSize * static_cast<std::size_t>(index);
}

int32_t QANSharedAppWindowState::scanLimit() const {
    return std::clamp(field<int32_t>(data_, kCountOffset).load(), 0, kMaxApps);
}

int32_t QANSharedAppWindowState::findLiveSlot(const std::string& stored, int32_t limit) const {
    for (int32_t i = 0; i < limit; ++i) {
        auto deleted = field<uint8_t>(slot(i), kDeletedOffset);
        if (deleted.load() != kLive) continue;
        // Still live after the comparison: the name was not being cleared meanwhile.
        if (nameIs(slot(i), stored) && deleted.load() == kLive) return i;
    }
    return -1;
}

int32_t QANSharedAppWindowState::findOrCreateAppIndex(const std::string& packageName,
                                                      bool createIfNotExist) {
    if (!data_ || packageName.empty()) return -1;
    const std::string stored = storedPackageName(packageName);
    const int32_t limit = scanLimit();
    if (const int32_t found = findLiveSlot(stored, limit); found >= 0) return found;
    if (!createIfNotExist) return -1;
    if (const int32_t reused = reuseDeletedSlot(stored, limit); reused >= 0) return reused;
    return claimNewSlot(stored);
}

int32_t QANSharedAppWindowState::reuseDeletedSlot(const std::string& stored, int32_t limit) {
    for (int32_t i = 0; i < limit; ++i) {
        auto deleted = field<uint8_t>(slot(i), kDeletedOffset);
        uint8_t expected = kDeletedFree;
        if (slot(i)[kNameOffset] != 0 || !deleted.compare_exchange_strong(expected, kBusy))
            continue;
        // The slot keeps its previous package's numbers until they are written.
        publishName(i, stored);
        WINDOW_STATE_INFO("♻️ Reused deleted slot at index %d for %@", i, stored.c_str());
        if (const int32_t twin = earlierTwin(i, stored); twin >= 0) {
            releaseSlot(i);
            return twin;
        }
        return i;
    }
    return -1;
}

int32_t QANSharedAppWindowState::claimNewSlot(const std::string& stored) {
    auto count = field<int32_t>(data_, kCountOffset);
    int32_t index = count.fetch_add(1);
    if (index < 0) {
        // A damaged count below zero: undone, then set to 0 unless another process moved it.
        count.fetch_sub(1);
        int32_t damaged = index;
        count.compare_exchange_strong(damaged, 0);
        index = count.fetch_add(1);
    }
    if (index < 0 || index >= kMaxApps) {
        count.fetch_sub(1);
        WINDOW_STATE_WARN("App count reached maximum (%d), cannot add %@", kMaxApps,
                          stored.c_str());
        return -1;
    }
    // The increment gave this process the slot alone.
    unsigned char* claimed = slot(index);
    field<uint8_t>(claimed, kDeletedOffset).store(kBusy);
    field<int32_t>(claimed, kScreenStateOffset).store(0);
    field<int32_t>(claimed, kOnActiveSpaceOffset).store(0);
    field<int64_t>(claimed, kTimestampOffset).store(0);
    publishName(index, stored);
    WINDOW_STATE_INFO("Created new app state for %@ at index %d", stored.c_str(), index);
    if (const int32_t twin = earlierTwin(index, stored); twin >= 0) {
        releaseSlot(index);
        return twin;
    }
    return index;
}

void QANSharedAppWindowState::publishName(int32_t index, const std::string& stored) {
    unsigned char* name = slot(index) + kNameOffset;
    std::memset(name, 0, kNameBytes);
    std::memcpy(name, stored.data(), stored.size());
    field<uint8_t>(slot(index), kDeletedOffset).store(kLive);
}

int32_t QANSharedAppWindowState::earlierTwin(int32_t index, const std::string& stored) const {
    return findLiveSlot(stored, index);
}

void QANSharedAppWindowState::releaseSlot(int32_t index) {
    auto deleted = field<uint8_t>(slot(index), kDeletedOffset);
    uint8_t expected = kLive;
    if (!deleted.compare_exchange_strong(expected, kBusy)) return;
    std::memset(slot(index) + kNameOffset, 0, kNameBytes);
    deleted.store(kDeletedFree);
}

int32_t QANSharedAppWindowState::liveIndexForPackage(const std::string& packageName) const {
    if (!data_ || packageName.empty()) return -1;
    return findLiveSlot(storedPackageName(packageName), scanLimit());
}

void QANSharedAppWindowState::updateTimestampAtIndex(int32_t index) {
    if (!data_ || index < 0 || index >= kMaxApps) return;
    field<int64_t>(slot(index), kTimestampOffset).store(nowMicroseconds());
}

void QANSharedAppWindowState::setScreenState(int32_t state, const std::string& packageName) {
    writeState(packageName, kScreenStateOffset, state, "screenState");
}

void QANSharedAppWindowState::setOnActiveSpace(bool onActiveSpace, const std::string& packageName) {
    writeState(packageName, kOnActiveSpaceOffset, onActiveSpace ? 1 : 0, "isOnActiveSpace");
}

void QANSharedAppWindowState::writeState(const std::string& packageName, std::size_t offset,
                                         int32_t value, const char* fieldName) {
    if (!data_) {
        WINDOW_STATE_WARN("Shared memory not initialized");
        return;
    }
    const int32_t index = findOrCreateAppIndex(packageName, true);
    if (index < 0) {
        WINDOW_STATE_WARN("Failed to set %s for %@", fieldName, packageName.c_str());
        return;
    }
    field<int32_t>(slot(index), offset).store(value);
    updateTimestampAtIndex(index);
    WINDOW_STATE_INFO("Set %s=%d for %@ (index=%d)", fieldName, value, packageName.c_str(), index);
}

int32_t QANSharedAppWindowState::screenStateForPackage(const std::string& packageName) {
    const auto snapshot = appStateSnapshotForPackage(packageName);
    return snapshot ? snapshot->screenState() : 0;
}

bool QANSharedAppWindowState::isOnActiveSpaceForPackage(const std::string& packageName) {
    const auto snapshot = appStateSnapshotForPackage(packageName);
    return snapshot && snapshot->isOnActiveSpace();
}

int64_t QANSharedAppWindowState::lastUpdateTimestampForPackage(const std::string& packageName) {
    const auto snapshot = appStateSnapshotForPackage(packageName);
    return snapshot ? snapshot->lastUpdateTimestamp() : 0;
}

std::optional<QANAppStateSnapshot> QANSharedAppWindowState::appStateSnapshotForPackage(
    const std::string& packageName) {
    const int32_t index = liveIndexForPackage(packageName);
    if (index < 0) return std::nullopt;
    unsigned char* found = slot(index);
    QANAppStateSnapshot snapshot(packageName, field<int32_t>(found, kScreenStateOffset).load(),
                                 field<int32_t>(found, kOnActiveSpaceOffset).load() != 0,
                                 field<int64_t>(found, kTimestampOffset).load());
    // A removal may have come in between.
    if (field<uint8_t>(found, kDeletedOffset).load() != kLive) return std::nullopt;
    return snapshot;
}

int32_t QANSharedAppWindowState::appCount() const {
    return data_ ? field<int32_t>(data_, kCountOffset).load() : 0;
}

std::vector<std::string> QANSharedAppWindowState::allPackageNames() const {
    std::vector<std::string> names;
    if (!data_) return names;
    const int32_t limit = scanLimit();
    for (int32_t i = 0; i < limit; ++i) {
        if (field<uint8_t>(slot(i), kDeletedOffset).load() != kLive) continue;
        const char* name = reinterpret_cast<const char*>(slot(i) + kNameOffset);
        const std::string text(name, strnlen(name, kMaxNameLength));
        if (!text.empty()) names.push_back(text);
    }
    return names;
}

QANSharedAppWindowState::RemoveOutcome QANSharedAppWindowState::removeStateForPackage(
    const std::string& packageName) {
    if (!data_ || packageName.empty()) return RemoveOutcome::NotSetUp;
    const std::string stored = storedPackageName(packageName);
    const int32_t limit = scanLimit();
    RemoveOutcome outcome = RemoveOutcome::NotFound;
    // Every live slot of the name: two processes creating the same record at one moment may
    // both have made one.
    for (int32_t index = findLiveSlot(stored, limit); index >= 0;
         index = findLiveSlot(stored, limit)) {
        auto deleted = field<uint8_t>(slot(index), kDeletedOffset);
        uint8_t expected = kLive;
        if (!deleted.compare_exchange_strong(expected, kBusy)) {
            WINDOW_STATE_WARN("Package %@ already marked as deleted (concurrent removal)",
                              packageName.c_str());
            if (outcome == RemoveOutcome::NotFound) outcome = RemoveOutcome::RemovedMeanwhile;
            continue;
        }
        std::memset(slot(index) + kNameOffset, 0, kNameBytes);
        deleted.store(kDeletedFree);
        WINDOW_STATE_INFO("Marked %@ as deleted (index=%d)", packageName.c_str(), index);
        outcome = RemoveOutcome::Removed;
    }
    if (outcome == RemoveOutcome::NotFound)
        WINDOW_STATE_WARN("Package %@ not found for removal", packageName.c_str());
    return outcome;
}

void QANSharedAppWindowState::clearAllStates() {
    if (!data_) return;
    std::memset(data_ + kSlotsOffset, 0, kObjectSize - kSlotsOffset);
    field<int32_t>(data_, kCountOffset).store(0);
    WINDOW_STATE_INFO("Cleared all app states");
}
