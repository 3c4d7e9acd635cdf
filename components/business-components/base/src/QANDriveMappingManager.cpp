#include "KestromBase/QANDriveMappingManager.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "KestromLog.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StandardizedPath.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "QANDriveMappingManager";

bool fail(QANError* error, int64_t code, std::string message) {
    if (error) *error = QANError{kQANDriveMappingErrorDomain, code, std::move(message)};
    return false;
}

std::string normalizedLetter(const std::string& letter) {
    const char* blanks = " \t\n\r\f\v";
    const std::size_t first = letter.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    std::string text = letter.substr(first, letter.find_last_not_of(blanks) - first + 1);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool isValidLetter(const std::string& letter) {
    return letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z';
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Letter checks shared by both validations: valid, then not reserved; the normalised letter
// is written into the item when both pass.
bool checkLetter(QANDriveMappingItem& item, const std::string& letter,
                 const std::vector<std::string>& reserved, QANError* error) {
    if (!isValidLetter(letter)) return fail(error, 1001, "盘符必须为单个字母 A-Z");
    if (std::find(reserved.begin(), reserved.end(), letter) != reserved.end()) {
        return fail(error, 1002, "盘符 " + letter + " 为系统保留，无法占用");
    }
    item.setLetter(letter);
    return true;
}

}  // namespace

QANDriveMappingManager& QANDriveMappingManager::sharedManager() {
    static QANDriveMappingManager manager;
    return manager;
}

const std::vector<std::string>& QANDriveMappingManager::reservedLetters() const {
    static const std::vector<std::string> letters = {"C", "D", "E", "Y", "Z"};
    return letters;
}

bool QANDriveMappingManager::validateItemsForCommit(
    const std::vector<QANDriveMappingItemRef>& items, QANError* error) {
    std::vector<QANDriveMappingItemRef> lettered;
    for (const auto& item : items) {
        if (!item) continue;
        const std::string letter = normalizedLetter(item->letter());
        if (letter.empty()) continue;
        if (!checkLetter(*item, letter, reservedLetters(), error)) return false;
        lettered.push_back(item);
    }
    std::set<std::string> letters;
    std::set<std::string> paths;
    for (const auto& item : lettered) {
        if (!letters.insert(item->letter()).second) {
            return fail(error, 1003, "盘符 " + item->letter() + " 已被占用");
        }
        if (item->path().empty()) continue;
        if (!paths.insert(kestrom::detail::standardizedPath(item->path())).second) {
            return fail(error, 1006, "同一路径被映射多次：" + item->path());
        }
    }
    return true;
}

bool QANDriveMappingManager::validateItems(const std::vector<QANDriveMappingItemRef>& items,
                                           QANError* error) {
    std::vector<QANDriveMappingItemRef> passed;
    for (const auto& item : items) {
        if (!item) return fail(error, 0, "item 为空");
        const std::string letter = normalizedLetter(item->letter());
        if (letter.empty()) {
            return item->path().empty()
                       ? fail(error, 1001, "存在未选择盘符的条目，请选择盘符或删除该条目后再保存。")
                       : fail(error, 1001,
                              "路径\n" + item->path() + "\n尚未选择盘符，请选择盘符后再保存。");
        }
        if (!checkLetter(*item, letter, reservedLetters(), error)) return false;
        if (item->path().empty()) return fail(error, 1004, "路径不能为空");
        if (!isDirectory(item->path())) {
            return fail(
                error, 1004,
                "路径\n" + item->path() + "\n不存在或已被移除，请删除该条或重新选择有效路径。");
        }
        if (access(item->path().c_str(), W_OK) != 0) {
            return fail(error, 1005, "路径不可写：" + item->path());
        }
        const std::string standardized = kestrom::detail::standardizedPath(item->path());
        for (const auto& other : passed) {
            if (other->letter() == item->letter()) {
                return fail(error, 1003, "盘符 " + item->letter() + " 已被占用");
            }
            if (kestrom::detail::standardizedPath(other->path()) == standardized) {
                return fail(error, 1006,
                            "路径已被盘符 " + other->letter() + " 占用：" + item->path());
            }
        }
        passed.push_back(item);
    }
    return true;
}

std::vector<QANDriveMappingItemRef> QANDriveMappingManager::readStored() {
    auto stored =
        QANMacTessel::publicTessel().getStringForKey(std::string(kQANDriveMappingStoreKey));
    if (!stored || stored->empty()) return {};
    nlohmann::json parsed = nlohmann::json::parse(*stored, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) {
        KESTROM_LOG_ERROR(kTag, "解析 wine_engine_external_drives JSON 失败：%@，原始数据: %@",
                          parsed.is_discarded() ? "invalid JSON" : "not an array", stored->c_str());
        return {};
    }
    std::vector<QANDriveMappingItemRef> items;
    for (const auto& element : parsed) {
        if (auto item = QANDriveMappingItem::fromDict(element)) items.push_back(std::move(item));
    }
    return items;
}

std::vector<QANDriveMappingItemRef> QANDriveMappingManager::allUserMappings() {
    std::lock_guard<std::mutex> lock(storeMutex_);
    return readStored();
}

std::vector<std::string> QANDriveMappingManager::availableLetters() {
    std::set<std::string> taken(reservedLetters().begin(), reservedLetters().end());
    for (const auto& item : allUserMappings()) {
        if (!item->letter().empty()) taken.insert(item->letter());
    }
    std::vector<std::string> letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (!taken.count(std::string(1, c))) letters.emplace_back(1, c);
    }
    return letters;
}

bool QANDriveMappingManager::replaceAllUserMappings(
    const std::vector<QANDriveMappingItemRef>& items, QANError* error) {
    if (!validateItemsForCommit(items, error)) return false;
    bool stored = false;
    {
        std::lock_guard<std::mutex> lock(storeMutex_);
        nlohmann::json array = nlohmann::json::array();
        for (const auto& item : items) {
            if (item) array.push_back(item->copy()->toDict());
        }
        std::string text;
        try {
            text = array.dump();
        } catch (const nlohmann::json::exception& e) {
            KESTROM_LOG_ERROR(kTag, "序列化 wine_engine_external_drives 失败：%@", e.what());
            return false;
        }
        if (text.empty()) return false;
        stored =
            QANMacTessel::publicTessel().setString(text, std::string(kQANDriveMappingStoreKey));
        KESTROM_LOG_INFO(kTag, "写入 mappings: count=%lu, ok=%d",
                         static_cast<unsigned long>(array.size()), stored ? 1 : 0);
    }
    if (!stored) return false;
    qan::dispatch::mainQueue().async([this] {
        qan::notify::NotificationCenter::defaultCenter().post(kQANDriveMappingDidChangeNotification,
                                                              this);
    });
    return true;
}
