#pragma once
// The window of a web page that another page opened through the window module: its size,
// place, style, limits and title come from the page's request, and it holds a new product web
// view that loads the requested URL (white-listed URLs only).
//
//   JSWebViewObject request = ...;             // the page's OpenWebview record
//   request.process = caller->config().processName;
//   auto* controller = new QANWebWindowController(request, caller->window());
//   controller->showWindow();
//
// Geometry follows the design's coordinates (origin bottom-left of the primary screen, y up):
// the content is width x height (800 x 600 without), centred on the opening window
// (show_position 1, when there is one), centred on the main screen's visible frame (2), or
// with its left edge at x (100 without) and its top edge at y (a bottom edge of 100 without y).
//
// Styles: show_style 1 is titled and closable without minimise and zoom buttons; show_style 0
// is titled, closable and minimisable on a dark background with the request's title, or, when
// frameless, has no frame at all, a clear background, and stays above the opening window and
// moves with it. "resizable" lets the user resize any of them. The window closes and frees
// itself (and this controller) when the user closes it. GUI thread only.

#include <cstdint>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "KestromJSAPI/JSWebViewObject.h"

class QANWKWebView;
class QWebEngineView;

class QANWebWindowController : public QObject {
    Q_OBJECT

  public:
    // The window style bits the request turns into.
    enum StyleMask : uint32_t {
        Borderless = 0,
        Titled = 1u << 0,
        Closable = 1u << 1,
        Miniaturizable = 1u << 2,
        Resizable = 1u << 3,
    };
    static constexpr double kDefaultWidth = 800;
    static constexpr double kDefaultHeight = 600;
    static constexpr double kDefaultEdge = 100;
    static constexpr const char* kWindowObjectName = "QANWebWindow";

    // Builds the window with its web view and starts the load; the caller shows it. The
    // controller belongs to the window from then on.
    QANWebWindowController(const JSWebViewObject& object, QWidget* parentWindow);

    QWidget* window() const { return window_; }
    QANWKWebView* qanWebView() const { return qanWebView_; }
    QWebEngineView* webView() const;
    uint32_t styleMask() const { return styleMask_; }
    bool miniaturizeButtonHidden() const { return !(styleMask_ & Miniaturizable) || hideButtons_; }
    bool zoomButtonHidden() const { return !(styleMask_ & Resizable) || hideButtons_; }
    // The window that this one stays above and moves with (frameless windows of a page's
    // window), or null.
    QWidget* attachedParent() const { return attachedParent_; }
    // Stops staying above and moving with the opening window.
    void detachFromParent();

    void showWindow();

    // Titled, closable, miniaturizable and resizable (15) unless resizing is forbidden (7).
    static uint32_t styleMaskForWindowFeatures(std::optional<bool> allowsResizing);
    // The content frame in design coordinates for a request (see the header comment).
    static QRectF contentFrameForObject(const JSWebViewObject& object, QWidget* parentWindow);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void configureWindowAppearance(QWidget* window, const JSWebViewObject& object,
                                   QWidget* parentWindow);
    void applyStyleMask();
    void applySizeLimits(const JSWebViewObject& object);

    QWidget* window_ = nullptr;
    QANWKWebView* qanWebView_ = nullptr;
    uint32_t styleMask_ = Closable;
    bool hideButtons_ = false;
    QPointer<QWidget> attachedParent_;
    QPoint parentPosition_;
};
