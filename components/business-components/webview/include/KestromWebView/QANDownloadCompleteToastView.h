#pragma once
// The card that tells the user a file offered by a page has been saved: in the top-right
// corner of a window, with the file and folder names, a button that shows the file in the file
// manager and a close button; it goes away by itself after 6 seconds and follows the light or
// dark appearance.
//
//   QANDownloadCompleteToastView::showInView(window, QUrl::fromLocalFile(savedPath));
//
// A host shows one card at a time: a new one replaces the shown one at once. The card is a
// child of the host that keeps its place (20 points from the top and the right edge, 360 wide)
// when the host is resized. GUI thread; showInView moves itself there.

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QANLabel;
class QGraphicsDropShadowEffect;
class QPushButton;
class QTimer;
class QToolButton;
class QLabel;

class QANDownloadCompleteToastView : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kAutoDismissSeconds = 6;
    static constexpr double kShowSeconds = 0.22;
    static constexpr double kDismissSeconds = 0.18;
    static constexpr double kCardWidth = 360;
    static constexpr double kHostInset = 20;
    static constexpr double kSlideDistance = 8;
    // Object names for tests and screenshots.
    static constexpr const char* kObjectName = "QANDownloadCompleteToastView";
    static constexpr const char* kCardObjectName = "QANDownloadCompleteToastView.card";

    // Nothing for a missing host or a URL without a path.
    static void showInView(QWidget* hostView, const QUrl& fileURL);

    explicit QANDownloadCompleteToastView(const QUrl& fileURL, QWidget* parent = nullptr);
    ~QANDownloadCompleteToastView() override;

    const QUrl& fileURL() const { return fileURL_; }
    // The pending auto-dismiss timer, or null.
    QTimer* dismissTimer() const { return dismissTimer_; }
    QWidget* card() const { return card_; }
    QLabel* iconView() const { return iconView_; }
    QANLabel* titleLabel() const { return titleLabel_; }
    QANLabel* messageLabel() const { return messageLabel_; }
    QToolButton* closeButton() const { return closeButton_; }
    QPushButton* openButton() const { return openButton_; }
    // The card's shadow opacity in the current appearance (0.12 light, 0.45 dark).
    double shadowOpacity() const;

    void scheduleAutoDismiss();
    // Shows the file in the file manager, then dismisses.
    void openFolder();
    // Fades out and removes the card from its host.
    void dismiss();
    void updateAppearanceColors();
    bool isDarkAppearance() const;

    // "「<file>」已保存到「<folder>」".
    static QString messageForFileURL(const QUrl& fileURL);
    static QANLabel* labelWithString(const QString& text, double pointSize, double weight);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layoutCard();
    // The card's place in its host, and the toast's (the card with room for its shadow).
    QRect cardRectInHost() const;
    QRect toastRectForCard(const QRect& card) const;
    void placeInHost();

    QUrl fileURL_;
    QPointer<QTimer> dismissTimer_;
    QWidget* card_ = nullptr;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
    QLabel* iconView_ = nullptr;
    QANLabel* titleLabel_ = nullptr;
    QANLabel* messageLabel_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    bool dismissing_ = false;
};
