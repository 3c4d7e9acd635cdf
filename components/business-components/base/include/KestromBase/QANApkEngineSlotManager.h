#pragma once
// Which of the two Android engine copies (stable, grey) is active, and where each lies.
//
//   auto& slots = QANApkEngineSlotManager::sharedManager();
//   std::string engine = slots.enginePathForSlot(slots.activeSlot());
//   slots.setActiveSlot(QANApkEngineSlotGrey);   // announced on the main queue
//   QANError error;
//   slots.removeEngineDirForSlot(QANApkEngineSlotStable, &error);  // never the active one
//
// The active slot lives only in the running program's user defaults under
// "QANApkEngineActiveSlot" ("grey" or "stable"; anything else reads as stable), read afresh on
// every call. Any thread may call.

#include <optional>
#include <string>
#include <vector>

#include "qan/error/qan_error.h"

// Every value other than QANApkEngineSlotGrey behaves as stable.
using QANApkEngineSlot = long;
inline constexpr QANApkEngineSlot QANApkEngineSlotStable = 0;
inline constexpr QANApkEngineSlot QANApkEngineSlotGrey = 1;

inline constexpr const char* kQANApkEngineActiveSlotKey = "QANApkEngineActiveSlot";
// Object: the manager; user info "fromSlot" and "toSlot" as decimal slot numbers.
inline constexpr const char* kQANApkEngineActiveSlotDidChangeNotification =
    "QANApkEngineActiveSlotDidChangeNotification";
inline constexpr const char* kQANApkEngineSlotErrorDomain = "QANApkEngineSlotErrorDomain";

class QANApkEngineSlotManager {
  public:
    static QANApkEngineSlotManager& sharedManager();

    // The slots in order: stable, grey.
    static std::vector<QANApkEngineSlot> allSlots();

    QANApkEngineSlot activeSlot() const;
    // Writes the slot through to disk, then posts the change notification on the main queue.
    // The same slot again changes nothing; a write that fails is logged and announces nothing.
    void setActiveSlot(QANApkEngineSlot slot);
    bool isGreySlotActive() const;

    // Store data root + "QANEngineDownload" (stable) or "QANEngineDownload_grey" (grey).
    std::string engineDirForSlot(QANApkEngineSlot slot) const;
    // The slot's folder + "qan_mac.app".
    std::string enginePathForSlot(QANApkEngineSlot slot) const;
    static std::string slotNameForSlot(QANApkEngineSlot slot);
    // The slot whose folder holds the path, or std::nullopt.
    std::optional<QANApkEngineSlot> slotForEnginePath(const std::string& path) const;

    // Refuses the active slot (code -1); a missing folder is success.
    bool removeEngineDirForSlot(QANApkEngineSlot slot, QANError* error = nullptr);

  private:
    QANApkEngineSlotManager() = default;
};
