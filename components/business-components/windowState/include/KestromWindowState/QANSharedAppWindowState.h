#pragma once
// The window state of each app (normal, minimised, full screen, hidden by its engine; on the
// active desktop or not) in a small POSIX shared-memory object that the store, every per-app
// shortcut process and the engines map at the same time, without a lock.
//
//   auto& shared = QANSharedAppWindowState::sharedInstance();
//   shared.setupWithIdentifier("com.velmora.qanmac");          // "/qan_shared_com.velmora.qanmac"
//   shared.setScreenState(QANSharedAppWindowState::kFullScreen, "com.velmora.qanmac");
//   if (auto state = shared.appStateSnapshotForPackage("com.example.game")) use(*state);
//   shared.removeStateForPackage("com.example.game");         // when the shortcut quits
//
// The object is 1536 bytes: a count and ten slots of 152 bytes (layout in
// docs/formats/shared-app-window-state.md). It is never unlinked. Every number and the
// deleted byte are read and written atomically; names are plain bytes, published only while
// their slot is marked busy, so no reader compares a half-written name. A new slot is taken by
// an atomic increment of the count (undone past ten), a deleted one by a compare-exchange of
// its deleted byte, so two processes never share a slot. A count outside 0..10 is read as the
// nearest bound and a negative one is repaired; an object of another size is refused. Names
// longer than 127 bytes are cut at a UTF-8 character boundary.
//
// Until setupWithIdentifier succeeds every operation does nothing and answers its neutral
// value. Callers in one process use one thread (the main thread).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One app's record as read at one moment.
class QANAppStateSnapshot {
  public:
    QANAppStateSnapshot(std::string packageName, int32_t screenState, bool isOnActiveSpace,
                        int64_t lastUpdateTimestamp);

    const std::string& packageName() const { return packageName_; }
    int32_t screenState() const { return screenState_; }
    bool isOnActiveSpace() const { return isOnActiveSpace_; }
    // Microseconds since 1970 of the last write of either state; 0 in a new slot.
    int64_t lastUpdateTimestamp() const { return lastUpdateTimestamp_; }
    // "<QANAppStateSnapshot: <package> screenState=2 isOnActiveSpace=1 timestamp=...>"
    std::string description() const;

    bool operator==(const QANAppStateSnapshot&) const = default;

  private:
    std::string packageName_;
    int32_t screenState_;
    bool isOnActiveSpace_;
    int64_t lastUpdateTimestamp_;
};

class QANSharedAppWindowState {
  public:
    // Screen states.
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kMinimised = 1;
    static constexpr int32_t kFullScreen = 2;
    static constexpr int32_t kHiddenByEngine = 3;

    enum class RemoveOutcome { Removed, NotFound, RemovedMeanwhile, NotSetUp };

    // Created on first use; lives as long as the process.
    static QANSharedAppWindowState& sharedInstance();

    QANSharedAppWindowState() = default;
    // Unmaps and closes; the object stays.
    ~QANSharedAppWindowState();
    QANSharedAppWindowState(const QANSharedAppWindowState&) = delete;
    QANSharedAppWindowState& operator=(const QANSharedAppWindowState&) = delete;

    // Opens (creating at 1536 zero bytes when missing) and maps "/qan_shared_" + identifier
    // ("default" without one). False, with the reason logged, when it cannot be opened, sized
    // or mapped, or has another size; true at once when already set up.
    bool setupWithIdentifier(const std::optional<std::string>& identifier);
    bool isSetUp() const { return data_ != nullptr; }
    // Set at the start of set-up, kept when it fails.
    const std::string& sharedMemoryName() const { return sharedMemoryName_; }

    // The slot of a package, taking one when asked to; -1 when there is none (not set up, an
    // empty name, or all ten in use).
    int32_t findOrCreateAppIndex(const std::string& packageName, bool createIfNotExist);

    void setScreenState(int32_t state, const std::string& packageName);
    void setOnActiveSpace(bool onActiveSpace, const std::string& packageName);
    // Stamps the slot with the current time; indexes outside 0..9 are ignored.
    void updateTimestampAtIndex(int32_t index);

    // Neutral values (0, false, 0, none) for a package without a live record.
    int32_t screenStateForPackage(const std::string& packageName);
    bool isOnActiveSpaceForPackage(const std::string& packageName);
    int64_t lastUpdateTimestampForPackage(const std::string& packageName);
    // The snapshot carries the package name as given.
    std::optional<QANAppStateSnapshot> appStateSnapshotForPackage(const std::string& packageName);

    // The count field as stored (deleted slots included); 0 when not set up.
    int32_t appCount() const;
    // Names of the live slots, in slot order.
    std::vector<std::string> allPackageNames() const;

    // Marks the package's slot deleted; the count stays.
    RemoveOutcome removeStateForPackage(const std::string& packageName);
    // Every slot free and the count 0.
    void clearAllStates();

    // "/qan_shared_" + identifier, "default" for none.
    static std::string sharedMemoryNameForIdentifier(const std::optional<std::string>& identifier);
    // The name as stored: at most 127 bytes, cut before a UTF-8 character that would not fit.
    static std::string storedPackageName(const std::string& packageName);

  private:
    unsigned char* slot(int32_t index) const;
    // Slots worth looking at: the count within 0..10.
    int32_t scanLimit() const;
    // The live slot holding `stored`, or -1.
    int32_t findLiveSlot(const std::string& stored, int32_t limit) const;
    int32_t reuseDeletedSlot(const std::string& stored, int32_t limit);
    int32_t claimNewSlot(const std::string& stored);
    // Writes the name into a slot this process holds busy, then publishes it as live.
    void publishName(int32_t index, const std::string& stored);
    // A live slot for `stored` below `index` made by another process meanwhile, or -1.
    int32_t earlierTwin(int32_t index, const std::string& stored) const;
    void releaseSlot(int32_t index);
    // Stores a 32-bit state of the package's slot (taking one when needed) and stamps the time.
    void writeState(const std::string& packageName, std::size_t offset, int32_t value,
                    const char* fieldName);
    // The live slot of a package, or -1.
    int32_t liveIndexForPackage(const std::string& packageName) const;

    int fd_ = -1;
    unsigned char* data_ = nullptr;
    std::string sharedMemoryName_;
};
