#pragma once
// Chooses what replaces a store page that failed to load: the static offline copy made for the
// page's path when the offline package has one ("/mine" -> "offlineMine"), else nothing, which
// the web view turns into its error page.
//
//   QANSWCacheManager manager(this);                  // the web view is the delegate
//   manager.startCacheDetectionWithURL(lastRequestUrl);
//   // -> delegate.swCacheManagerNeedLoadOfflineFile(&manager, "offlineMine") or std::nullopt
//
// For a page served from a service worker's cache a caller may set isLoading and start the
// one-shot time-out: when the page does not report ready in time (resetLoadingState), the
// delegate is asked for the error page. Main thread.

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QANSWCacheManager;

class QANSWCacheManagerDelegate {
  public:
    virtual void swCacheManagerNeedLoadOfflineFile(QANSWCacheManager* manager,
                                                   const std::optional<std::string>& name) = 0;

  protected:
    ~QANSWCacheManagerDelegate() = default;
};

class QANSWCacheManager : public QObject {
    Q_OBJECT

  public:
    static constexpr double kDefaultTimeoutSeconds = 10.0;

    explicit QANSWCacheManager(QANSWCacheManagerDelegate* delegate = nullptr,
                               QObject* parent = nullptr);
    ~QANSWCacheManager() override;

    // True when a static offline page was chosen.
    bool startCacheDetectionWithURL(const std::optional<QUrl>& url);
    void resetLoadingState();
    void cancelDetection();
    void startTimeoutTimer();
    void cancelTimeoutTimer();
    void handleTimeout();
    void notifyLoadOfflineFile(const std::optional<std::string>& name);
    // True for the store site's "mine" page on one of the settings' store web hosts.
    static bool shouldUseWebOfflineCacheForURL(const QUrl& url);

    bool isLoading = false;
    double timeoutInterval = kDefaultTimeoutSeconds;
    QANSWCacheManagerDelegate* delegate = nullptr;
    QTimer* timeoutTimer() const { return timer_; }

  private:
    QTimer* timer_ = nullptr;
};
