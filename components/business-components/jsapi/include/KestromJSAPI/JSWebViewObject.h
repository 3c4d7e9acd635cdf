#pragma once
// The request a page sends to open a web window (window module, OpenWebview), as JSON text:
//
//   {"url": "https://www.velmora.com/gift", "win_id": "gift", "display_name": "礼包",
//    "width": 480, "height": 640, "show_position": 1, "show_style": 0, "frameless": false,
//    "resizable": true, "source_entry": "banner"}
//
// Absent numbers stay absent (the window takes its defaults); "modal", "translucent",
// "close_schema" and "extra_info" are accepted and not acted upon.

#include <cstdint>
#include <optional>
#include <string>

#include "KestromBase/QANBaseModel.h"

struct JSWebViewExtraInfo : QANBaseModel {
    bool showTopBtn = false;  // "show_top_btn"
    bool tool = false;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

struct JSWebViewObject : QANBaseModel {
    std::optional<std::string> url;
    // Always replaced by the opening page's process name.
    std::optional<std::string> process;
    std::optional<std::string> winId;        // "win_id"
    std::optional<std::string> displayName;  // "display_name"
    // Left and bottom edges (design coordinates), content size and limits, in points.
    std::optional<float> x, y, width, height;
    std::optional<float> minWidth, minHeight, maxWidth, maxHeight;
    bool frameless = false;
    bool resizable = true;
    bool modal = false;
    bool translucent = false;
    std::optional<std::string> closeSchema;  // "close_schema"
    // 1 centred on the opening window, 2 centred on the main screen, else at x and y.
    int64_t showPosition = 0;
    // 1 content under a transparent title bar, 0 a plain window (framed or frameless).
    int64_t showStyle = 0;
    std::optional<JSWebViewExtraInfo> extraInfo;  // "extra_info"
    std::optional<std::string> sourceEntry;       // "source_entry"

  protected:
    void declareProperties(QANPropertyList& list) override;
};
