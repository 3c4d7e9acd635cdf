#include "KestromJSAPI/JSWebViewObject.h"

void JSWebViewExtraInfo::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("showTopBtn", showTopBtn);
    list.add("tool", tool);
}

void JSWebViewObject::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("url", url);
    list.add("process", process);
    list.add("winId", winId);
    list.add("displayName", displayName);
    list.add("x", x);
    list.add("y", y);
    list.add("width", width);
    list.add("height", height);
    list.add("minWidth", minWidth);
    list.add("minHeight", minHeight);
    list.add("maxWidth", maxWidth);
    list.add("maxHeight", maxHeight);
    list.add("frameless", frameless);
    list.add("resizable", resizable);
    list.add("modal", modal);
    list.add("closeSchema", closeSchema);
    list.add("translucent", translucent);
    list.add("showPosition", showPosition);
    list.add("showStyle", showStyle);
    list.add("extraInfo", extraInfo);
    list.add("sourceEntry", sourceEntry);
}
