#pragma once
// The file types a page's file input accepts, as the file chooser filters them.
//
//   auto extensions = QANWebFileTypes::getAllowedFileTypesFromParameters({"image/*"});
//   // {"bmp", "gif", "jpg", "jpeg", ...}: every image extension of the table
//   auto type = QANWebFileTypes::utTypeForFileExtension(".PNG");   // "image/png"
//
// The engine hands a file input's "accept" list over as it stands: extensions with their
// leading dot and MIME types (possibly with a wildcard subtype). Content types are MIME type
// names: the desktop's shared MIME database first, then a small table of its own.

#include <optional>
#include <string>
#include <vector>

#include <QStringList>

class QANWebFileTypes {
  public:
    // The extensions (without dots) named in the list; only when it names none, the extensions
    // of its MIME types by fileExtensionsForMIMEType.
    static std::vector<std::string> getAllowedFileTypesFromParameters(const QStringList& accepted);
    // The extensions of an exact row of the MIME table; for "<kind>/*" those of every row of
    // that kind; otherwise none.
    static std::vector<std::string> fileExtensionsForMIMEType(const std::string& mimeType);
    // The content type of an extension (a leading dot is ignored), or none when neither the
    // MIME database nor the fallback table knows it.
    static std::optional<std::string> utTypeForFileExtension(const std::string& extension);
};
