// The extra paths other components register, kept in a store shared by all programs.
#include <filesystem>
#include <system_error>
#include <variant>

#include "QANMacLogUpload/QANMacLogUpload.h"
#include "product_folders.h"
#include "qan/paths/paths.h"
#include "tessel/libTessel/Tessel.h"
#include "upload_log.h"

namespace fs = std::filesystem;

std::shared_ptr<Tessel> QANMacLogUpload::extraPathStore() {
    std::lock_guard lock(storeMutex_);
    if (tessel_) return tessel_;
    const fs::path groupDir =
        qan::paths::applicationSupport(qanlogupload::kProductId) / "logUploadTessel";
    std::error_code ec;
    fs::create_directories(groupDir, ec);
    Tessel::initializeTessel("", groupDir.string(), TesselLogInfo);
    tessel_ = Tessel::tesselWithID(kTesselId, TesselMultiProcess);
    return tessel_;
}

std::set<std::string> QANMacLogUpload::readExtraPaths() {
    auto store = extraPathStore();
    if (!store) return {};
    auto object = store->getObjectOfClass(tessel::ObjectClass::Archived, kExtraPathsKey);
    if (!object) return {};
    const auto* archived = std::get_if<tessel::ArchivedValue>(&*object);
    const auto* list = archived ? std::get_if<std::vector<std::string>>(archived) : nullptr;
    if (!list) return {};
    return {list->begin(), list->end()};
}

void QANMacLogUpload::changeExtraPaths(std::function<bool(std::set<std::string>&)> change,
                                       std::function<void()> logChange) {
    extraFileQueue_.async([this, change = std::move(change), logChange = std::move(logChange)] {
        auto paths = readExtraPaths();
        if (!change(paths)) return;
        logChange();
        auto store = extraPathStore();
        if (!store) return;
        const std::vector<std::string> list(paths.begin(), paths.end());
        store->setObject(tessel::Object{tessel::ArchivedValue{list}}, kExtraPathsKey);
    });
}

void QANMacLogUpload::addExtraFilePath(const std::string& path) {
    if (path.empty()) return;
    changeExtraPaths([path](auto& paths) { return paths.insert(path).second; },
                     [path] { UPLOAD_INFO("Added extra file path: %@", path.c_str()); });
}

void QANMacLogUpload::removeExtraFilePath(const std::string& path) {
    if (path.empty()) return;
    changeExtraPaths([path](auto& paths) { return paths.erase(path) > 0; },
                     [path] { UPLOAD_INFO("Removed extra file path: %@", path.c_str()); });
}

void QANMacLogUpload::clearAllExtraFilePaths() {
    changeExtraPaths(
        [](auto& paths) {
            if (paths.empty()) return false;
            paths.clear();
            return true;
        },
        [] { UPLOAD_INFO("Cleared all extra file paths"); });
}

std::set<std::string> QANMacLogUpload::currentExtraFilePaths() {
    std::set<std::string> paths;
    extraFileQueue_.sync([&] { paths = readExtraPaths(); });
    return paths;
}

std::set<std::string> QANMacLogUpload::extraFilePaths() { return readExtraPaths(); }

std::vector<std::string> QANMacLogUpload::registeredPathsForUse() {
    std::vector<std::string> usable;
    for (const auto& path : currentExtraFilePaths()) {
        if (path.empty()) continue;
        std::error_code ec;
        if (fs::exists(path, ec) && !qanlogupload::isInsideProductFolders(path)) {
            UPLOAD_ERROR(
                "[QANMacLogUpload] Refusing registered path outside the product's "
                "folders: %@",
                path.c_str());
            continue;
        }
        usable.push_back(path);
    }
    return usable;
}
