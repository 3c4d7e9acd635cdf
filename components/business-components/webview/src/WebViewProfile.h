#pragma once
// The one persistent web profile of this program: every product web view shares its cookies,
// storage, cache and renderer processes. Chromium cannot share a profile folder between
// processes, so the folder is the program's own (Application Support/<bundle id>/WebEngine).

class QWebEngineProfile;

namespace kestrom::webview {

// Made on first use on the GUI thread, after the QApplication; it goes with the application.
QWebEngineProfile* sharedProfile();

}  // namespace kestrom::webview
