#pragma once
// What the screenshot program and the other programs share about its shortcuts: public store
// keys, distributed notifications and their user-info keys, and the actions it opens by URL.

#include <cstdint>

// Actions of the screenshot program; other values open the history.
enum GlimbraAction : int64_t {
    GlimbraActionAreaAnnotate = 0,
    GlimbraActionScrollingCapture = 1,
    GlimbraActionRecording = 2,
    GlimbraActionHistory = 3,
    GlimbraActionClipboard = 4,
};

inline constexpr const char* GlimbraShortcutAreaAnnotatePublicKey =
    "rizazirara.shortcut.areaAnnotate";
inline constexpr const char* GlimbraShortcutScrollingCapturePublicKey =
    "rizazirara.shortcut.scrollingCapture";
inline constexpr const char* GlimbraShortcutRecordingPublicKey = "rizazirara.shortcut.recording";
inline constexpr const char* GlimbraShortcutHistoryPublicKey = "rizazirara.shortcut.history";
inline constexpr const char* GlimbraShortcutClipboardPublicKey = "rizazirara.shortcut.clipboard";
inline constexpr const char* GlimbraShortcutsEnabledPublicKey = "rizazirara.shortcuts.enabled";
inline constexpr const char* GlimbraClipboardEnabledPublicKey = "rizazirara.clipboard.enabled";
inline constexpr const char* GlimbraPermissionFingerprintPublicKey =
    "rizazirara.permission.fingerprint";

inline constexpr const char* GlimbraShortcutsEnableIntentDistNotification =
    "com.velmora.qan.rizazirara.shortcuts.enable.intent";
inline constexpr const char* GlimbraShortcutsChangedDistNotification =
    "com.velmora.qan.rizazirara.shortcuts.changed";

inline constexpr const char* GlimbraShortcutsUserInfoEnabledKey = "enabled";
inline constexpr const char* GlimbraShortcutsUserInfoAreaAnnotateKey = "areaAnnotate";
inline constexpr const char* GlimbraShortcutsUserInfoScrollingCaptureKey = "scrollingCapture";
inline constexpr const char* GlimbraShortcutsUserInfoRecordingKey = "recording";
inline constexpr const char* GlimbraShortcutsUserInfoHistoryKey = "history";
inline constexpr const char* GlimbraShortcutsUserInfoClipboardKey = "clipboard";
inline constexpr const char* GlimbraShortcutsUserInfoClipboardEnabledKey = "clipboardEnabled";

inline constexpr const char* GlimbraBundleIdentifier = "com.velmora.qanmac.rizazirara";
inline constexpr const char* GlimbraDebugBundleIdentifier = "com.velmora.qanmac.rizazirara.debug";
