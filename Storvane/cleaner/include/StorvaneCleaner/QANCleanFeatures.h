#pragma once
// The cleaner's pieces that the store's start-up and routes reach: the silent scan scheduler,
// the cleaner's feature switches and the preview panel hand-off of the disk analyser.
//
//   QANCleanSilentScheduler::sharedScheduler().start();
//   QANCleanFeatures features = QANCleanFeatureConfigManager::currentFeatures();
//
// The cleaner comes with its own subsystem; until then the scheduler logs, every feature reads
// as on and no view previews files.

#include <memory>
#include <mutex>

class QANCleanSilentScheduler {
  public:
    static QANCleanSilentScheduler& sharedScheduler();
    void start();
};

// The cleaner's remote feature switches at one moment.
struct QANCleanFeatures {
    bool junkClean = true;
    bool duplicateClean = true;
    bool loginItem = true;
    bool browserPrivacyClean = true;
    bool diskAnalyse = true;
};

class QANCleanFeatureConfigManager {
  public:
    static bool isJunkCleanEnabled();
    static bool isDuplicateCleanEnabled();
    static bool isLoginItemEnabled();
    static bool isBrowserPrivacyCleanEnabled();
    static bool isDiskAnalyseEnabled();
    static QANCleanFeatures currentFeatures();
};

// A view that previews files in the shared preview panel.
class QANQuickLookPresenting {
  public:
    virtual ~QANQuickLookPresenting() = default;
    virtual bool qan_wantsQuickLookPanel() const = 0;
    virtual void beginPreviewPanelControl() = 0;
    virtual void endPreviewPanelControl() = 0;
};

class QANQuickLookPresenter {
  public:
    // Held weakly.
    static void setCurrent(const std::shared_ptr<QANQuickLookPresenting>& presenter);
    static std::shared_ptr<QANQuickLookPresenting> current();
};
