#pragma once
// The user's drive mappings of the Windows engine, validated and stored where the engine reads
// them at its next start.
//
//   auto& drives = QANDriveMappingManager::sharedManager();
//   std::vector<QANDriveMappingItemRef> items = drives.allUserMappings();
//   items.push_back(QANDriveMappingItem::itemWithPath("/data/games", "g"));
//   QANError error;
//   if (!drives.replaceAllUserMappings(items, &error)) show(error.message);
//
// Stored as compact JSON under "wine_engine_external_drives" in the public key-value store
// (QANMacTessel must be set up). Reads and writes of the stored list never interleave; the
// change notification comes on the main queue. Errors use the domain
// "com.velmora.qan.drivemapping" with texts written for the user.

#include <mutex>
#include <string>
#include <vector>

#include "KestromBase/QANDriveMappingItem.h"
#include "qan/error/qan_error.h"

inline constexpr const char* kQANDriveMappingErrorDomain = "com.velmora.qan.drivemapping";
inline constexpr const char* kQANDriveMappingStoreKey = "wine_engine_external_drives";
inline constexpr const char* kQANDriveMappingDidChangeNotification =
    "QANDriveMappingDidChangeNotification";

class QANDriveMappingManager {
  public:
    static QANDriveMappingManager& sharedManager();

    std::vector<QANDriveMappingItemRef> allUserMappings();
    // "A" to "Z" without the reserved letters and those of stored items.
    std::vector<std::string> availableLetters();
    // "C", "D", "E", "Y", "Z".
    const std::vector<std::string>& reservedLetters() const;

    // The check before committing: letters valid, not reserved, not repeated; lettered folders
    // not repeated. Items without a letter pass. Normalised letters are written back.
    bool validateItemsForCommit(const std::vector<QANDriveMappingItemRef>& items,
                                QANError* error = nullptr);
    // The complete check, item by item against the items before it.
    bool validateItems(const std::vector<QANDriveMappingItemRef>& items, QANError* error = nullptr);
    // Commit check, then stores copies of all items and posts the change notification.
    bool replaceAllUserMappings(const std::vector<QANDriveMappingItemRef>& items,
                                QANError* error = nullptr);

  private:
    QANDriveMappingManager() = default;
    std::vector<QANDriveMappingItemRef> readStored();

    std::mutex storeMutex_;
};
