#include "KestromWebView/QANWebFileTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <QMimeDatabase>

#include "WebViewLog.h"

namespace {

constexpr const char* kTag = "QANWKWebView";

struct MimeRow {
    const char* type;
    std::vector<std::string> extensions;
};

// MIME types that file inputs name, with their extensions in order.
const std::vector<MimeRow>& mimeTable() {
    static const std::vector<MimeRow> rows = {
        {"application/gzip", {"gz"}},
        {"application/javascript", {"js"}},
        {"application/json", {"json"}},
        {"application/msword", {"doc"}},
        {"application/pdf", {"pdf"}},
        {"application/vnd.ms-excel", {"xls"}},
        {"application/vnd.ms-powerpoint", {"ppt"}},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation", {"pptx"}},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {"xlsx"}},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", {"docx"}},
        {"application/x-7z-compressed", {"7z"}},
        {"application/x-rar-compressed", {"rar"}},
        {"application/x-tar", {"tar"}},
        {"application/xml", {"xml"}},
        {"application/zip", {"zip"}},
        {"audio/mp4", {"m4a"}},
        {"audio/mpeg", {"mp3"}},
        {"audio/ogg", {"ogg"}},
        {"audio/wav", {"wav"}},
        {"image/bmp", {"bmp"}},
        {"image/gif", {"gif"}},
        {"image/jpeg", {"jpg", "jpeg"}},
        {"image/jpg", {"jpg", "jpeg"}},
        {"image/png", {"png"}},
        {"image/svg+xml", {"svg"}},
        {"image/tiff", {"tiff", "tif"}},
        {"image/webp", {"webp"}},
        {"image/x-icon", {"ico"}},
        {"text/css", {"css"}},
        {"text/csv", {"csv"}},
        {"text/html", {"html", "htm"}},
        {"text/javascript", {"js"}},
        {"text/plain", {"txt"}},
        {"video/mp4", {"mp4"}},
        {"video/mpeg", {"mpeg", "mpg"}},
        {"video/quicktime", {"mov"}},
        {"video/webm", {"webm"}},
        {"video/x-msvideo", {"avi"}},
    };
    return rows;
}

// Content types of common extensions, for when the MIME database does not know them.
const std::vector<std::pair<std::string, std::string>>& fallbackTypes() {
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},     {"png", "image/png"},
        {"gif", "image/gif"},         {"bmp", "image/bmp"},       {"tiff", "image/tiff"},
        {"tif", "image/tiff"},        {"pdf", "application/pdf"}, {"txt", "text/plain"},
        {"html", "text/html"},        {"htm", "text/html"},       {"xml", "application/xml"},
        {"json", "application/json"}, {"mp3", "audio/mpeg"},      {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},   {"zip", "application/zip"},
    };
    return rows;
}

std::string withoutLeadingDot(std::string text) {
    if (!text.empty() && text.front() == '.') text.erase(0, 1);
    return text;
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace

std::vector<std::string> QANWebFileTypes::getAllowedFileTypesFromParameters(
    const QStringList& accepted) {
    std::vector<std::string> extensions;
    for (const QString& entry : accepted) {
        if (entry.startsWith(QLatin1Char('.')))
            extensions.push_back(withoutLeadingDot(entry.toStdString()));
    }
    if (!extensions.empty()) {
        KESTROM_WEB_INFO(kTag, "获取到允许的文件扩展名: %@", joined(extensions).c_str());
        return extensions;
    }
    std::vector<std::string> mimeTypes;
    for (const QString& entry : accepted) {
        if (!entry.isEmpty()) mimeTypes.push_back(entry.toStdString());
    }
    if (mimeTypes.empty()) return {};
    KESTROM_WEB_INFO(kTag, "获取到允许的 MIME 类型: %@", joined(mimeTypes).c_str());
    for (const auto& type : mimeTypes) {
        auto more = fileExtensionsForMIMEType(type);
        extensions.insert(extensions.end(), more.begin(), more.end());
    }
    return extensions;
}

std::vector<std::string> QANWebFileTypes::fileExtensionsForMIMEType(const std::string& mimeType) {
    for (const auto& row : mimeTable()) {
        if (mimeType == row.type) return row.extensions;
    }
    constexpr std::string_view kWildcard = "/*";
    if (mimeType.size() <= kWildcard.size() || !mimeType.ends_with(kWildcard)) return {};
    const std::string prefix = mimeType.substr(0, mimeType.size() - 1);  // "<kind>/"
    std::vector<std::string> extensions;
    for (const auto& row : mimeTable()) {
        if (std::string_view(row.type).starts_with(prefix))
            extensions.insert(extensions.end(), row.extensions.begin(), row.extensions.end());
    }
    return extensions;
}

std::optional<std::string> QANWebFileTypes::utTypeForFileExtension(const std::string& extension) {
    const std::string bare = withoutLeadingDot(extension);
    if (bare.empty()) return std::nullopt;
    static const QMimeDatabase database;
    const QMimeType known = database.mimeTypeForFile(
        QStringLiteral("file.") + QString::fromStdString(bare), QMimeDatabase::MatchExtension);
    if (known.isValid() && !known.isDefault()) return known.name().toStdString();
    const std::string lower = lowerAscii(bare);
    for (const auto& [name, type] : fallbackTypes()) {
        if (name == lower) return type;
    }
    return std::nullopt;
}
