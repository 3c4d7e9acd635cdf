#include "KestromBase/QANDriveMappingItem.h"

#include <algorithm>
#include <cctype>
#include <functional>

std::shared_ptr<QANDriveMappingItem> QANDriveMappingItem::itemWithPath(
    const std::string& path, const std::optional<std::string>& letter) {
    auto item = std::make_shared<QANDriveMappingItem>();
    item->setPath(path);
    item->setLetter(letter);
    return item;
}

std::shared_ptr<QANDriveMappingItem> QANDriveMappingItem::copy() const {
    return std::make_shared<QANDriveMappingItem>(*this);
}

void QANDriveMappingItem::setLetter(const std::optional<std::string>& letter) {
    letter_ = letter.value_or("");
    std::transform(letter_.begin(), letter_.end(), letter_.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
}

bool QANDriveMappingItem::operator==(const QANDriveMappingItem& other) const {
    return path_ == other.path_ && letter_ == other.letter_;
}

std::size_t QANDriveMappingItem::hash() const {
    return std::hash<std::string>{}(path_) ^ std::hash<std::string>{}(letter_);
}

std::string QANDriveMappingItem::description() const {
    return "<QANDriveMappingItem letter=" + letter_ + " path=" + path_ + ">";
}

nlohmann::json QANDriveMappingItem::toDict() const {
    return {{"path", path_}, {"letter", letter_}};
}

std::shared_ptr<QANDriveMappingItem> QANDriveMappingItem::fromDict(const nlohmann::json& dict) {
    if (!dict.is_object()) return nullptr;
    auto path = dict.find("path");
    if (path == dict.end() || !path->is_string() || path->get<std::string>().empty()) {
        return nullptr;
    }
    auto letter = dict.find("letter");
    return itemWithPath(path->get<std::string>(),
                        letter != dict.end() && letter->is_string()
                            ? std::optional<std::string>(letter->get<std::string>())
                            : std::nullopt);
}
