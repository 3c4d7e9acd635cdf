#pragma once
// One user drive mapping of the Windows engine: a folder seen as a drive letter.
//
//   auto item = QANDriveMappingItem::itemWithPath("/home/me/Games", "g");
//   item->letter();   // "G"
//   nlohmann::json dict = item->toDict();   // {"path": ..., "letter": ...}
//
// Items are shared by reference (std::shared_ptr), so a validation that normalises a letter
// changes the caller's item.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QANDriveMappingItem {
  public:
    static std::shared_ptr<QANDriveMappingItem> itemWithPath(
        const std::string& path, const std::optional<std::string>& letter);
    // An independent, equal item.
    std::shared_ptr<QANDriveMappingItem> copy() const;

    const std::string& path() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }
    // Upper-cased on assignment; std::nullopt stores an empty text.
    const std::string& letter() const { return letter_; }
    void setLetter(const std::optional<std::string>& letter);

    bool operator==(const QANDriveMappingItem& other) const;
    std::size_t hash() const;
    std::string description() const;

    nlohmann::json toDict() const;
    // Needs a non-empty text "path"; a "letter" that is not text becomes empty.
    static std::shared_ptr<QANDriveMappingItem> fromDict(const nlohmann::json& dict);

  private:
    std::string path_;
    std::string letter_;
};

using QANDriveMappingItemRef = std::shared_ptr<QANDriveMappingItem>;
