#include "KestromApps/QANGPTKManager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/notify/notification_center.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInnerPrefix = "Evaluation environment for Windows games ";
constexpr const char* kInnerSuffix = ".dmg";
constexpr const char* kManifestName = "manifest.json";

QANGPTKError withUnderlying(int64_t code, std::string message, const std::error_code& ec) {
    QANGPTKError error = QANGPTKError::make(code, std::move(message));
    error.underlying = ec ? QANError{"NSPOSIXErrorDomain", ec.value(), ec.message()} : QANError{};
    return error;
}

void setError(QANGPTKError* out, QANGPTKError error) {
    if (out) {
        *out = std::move(error);
    }
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool somethingAt(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string trimSpacesAndTabs(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

int compareVersionsNumerically(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            std::string da = a.substr(i, ei - i);
            std::string db = b.substr(j, ej - j);
            da.erase(0, std::min(da.find_first_not_of('0'), da.size()));
            db.erase(0, std::min(db.find_first_not_of('0'), db.size()));
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

nlohmann::ordered_json manifestFor(const std::string& version) {
    return {{"id", QANGPTKManager::componentIdForVersion(version)},
            {"name", QANGPTKManager::displayNameForVersion(version)},
            {"version", version},
            {"link_unix_libs", nlohmann::json::array()},
            {"link_windows_dlls", nlohmann::json::array()},
            {"environment_template",
             {{"WINEDLLPATH", "${COMPONENT_PATH}/wine"},
              {"WINE_GPTK_LIBD3DSHARED_PATH", "${COMPONENT_PATH}/external/libd3dshared.dylib"}}}};
}

// Writes beside the target and renames over it, so a reader never sees a partial manifest.
bool writeAtomically(const fs::path& target, const std::string& text) {
    fs::path temp = target;
    temp += ".writing";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush()) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool copyTree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return !ec;
}

std::optional<QANGPTKComponent> componentInFolder(const fs::path& folder) {
    std::ifstream in(folder / kManifestName, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    if (!manifest.is_object()) {
        return std::nullopt;
    }
    for (const char* key : {"id", "name", "version"}) {
        if (!manifest.contains(key) || !manifest[key].is_string()) {
            return std::nullopt;
        }
    }
    return QANGPTKComponent{manifest["id"].get<std::string>(), manifest["name"].get<std::string>(),
                            manifest["version"].get<std::string>(), folder.string()};
}

// A component id names one folder directly inside the components root.
bool isPlainName(const std::string& name) {
    return name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

bool MountDmgReadOnly(const fs::path& image, fs::path* mountPoint, QANGPTKError* error) {
    std::error_code ec;
    fs::directory_iterator probe(image, ec);
    if (ec || !isFolder(image)) {
        QANGPTKError failure = QANGPTKError::make(1004, "挂载 dmg 失败: " + image.string());
        failure.failureReason =
            ec ? ec.message() : std::string("not an extracted disk image folder");
        setError(error, std::move(failure));
        return false;
    }
    if (mountPoint) {
        *mountPoint = image;
    }
    return true;
}

QANGPTKManager& QANGPTKManager::sharedManager() {
    static qan::dispatch::SerialQueue work("com.velmora.qanmac.gptk.import");
    static QANGPTKManager manager(work, qan::dispatch::mainQueue());
    return manager;
}

QANGPTKManager::QANGPTKManager(qan::dispatch::Queue& work, qan::dispatch::Queue& main)
    : work_(work), main_(main) {}

fs::path QANGPTKManager::componentsRootDirectory() {
    return qan::paths::applicationSupport("com.velmora.qanmac.wine.engine") / "downloads";
}

std::string QANGPTKManager::componentIdForVersion(const std::string& version) {
    return "gptk-" + version + "-import";
}

std::string QANGPTKManager::displayNameForVersion(const std::string& version) {
    return "Apple GPTK " + version + " Imported";
}

fs::path QANGPTKManager::installPathForVersion(const std::string& version) {
    return componentsRootDirectory() / componentIdForVersion(version);
}

std::vector<QANGPTKComponent> QANGPTKManager::installedComponents() const {
    std::vector<QANGPTKComponent> components;
    std::error_code ec;
    fs::directory_iterator it(componentsRootDirectory(), ec);
    if (ec) {
        return components;
    }
    for (const fs::directory_entry& entry : it) {
        if (!isFolder(entry.path())) {
            continue;
        }
        if (std::optional<QANGPTKComponent> component = componentInFolder(entry.path())) {
            components.push_back(std::move(*component));
        }
    }
    std::stable_sort(components.begin(), components.end(), [](const auto& a, const auto& b) {
        return compareVersionsNumerically(a.version, b.version) < 0;
    });
    return components;
}

bool QANGPTKManager::hasComponentForVersion(const std::string& version) const {
    if (version.empty()) {
        return false;
    }
    std::vector<QANGPTKComponent> components = installedComponents();
    return std::any_of(components.begin(), components.end(),
                       [&](const QANGPTKComponent& c) { return c.version == version; });
}

bool QANGPTKManager::removeComponentWithId(const std::string& componentId, QANGPTKError* error) {
    if (componentId.empty()) {
        setError(error, QANGPTKError::make(1006, "组件 id 为空"));
        return false;
    }
    if (!isPlainName(componentId)) {
        setError(error, withUnderlying(1006, "删除组件失败",
                                       std::make_error_code(std::errc::invalid_argument)));
        return false;
    }
    fs::path path = componentsRootDirectory() / componentId;
    if (!somethingAt(path)) {
        postChangeNotification();
        return true;
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        setError(error, withUnderlying(1006, "删除组件失败", ec));
        return false;
    }
    postChangeNotification();
    return true;
}

void QANGPTKManager::importFromDMG(const std::string& dmgPath, bool overwrite,
                                   Completion completion) {
    if (dmgPath.empty() || !somethingAt(dmgPath)) {
        QANGPTKError error = QANGPTKError::make(1007, "dmg 文件不存在");
        main_.async([completion = std::move(completion), error] {
            if (completion) completion(std::nullopt, error);
        });
        return;
    }
    work_.async([this, dmgPath, overwrite, completion = std::move(completion)] {
        QANGPTKError error;
        std::optional<QANGPTKComponent> component = _importFromDMGSync(dmgPath, overwrite, &error);
        if (component) {
            postChangeNotification();
        }
        main_.async([completion, component, error] {
            if (completion) completion(component, error);
        });
    });
}

void QANGPTKManager::postChangeNotification() {
    main_.async([this] {
        qan::notify::NotificationCenter::defaultCenter().post(
            QANGPTKComponentsDidChangeNotification, this);
    });
}

std::optional<QANGPTKComponent> QANGPTKManager::_importFromDMGSync(const std::string& dmgPath,
                                                                   bool overwrite,
                                                                   QANGPTKError* error) {
    QANGPTKError failure;
    fs::path outer;
    if (!MountDmgReadOnly(dmgPath, &outer, &failure)) {
        setError(error, std::move(failure));
        return std::nullopt;
    }
    std::optional<QANGPTKComponent> result = importFromOuterMount(outer, overwrite, &failure);
    // Extracted images are opened in place: there is no mount point to detach.
    if (!result && !failure) {
        failure = QANGPTKError::make(-1, "导入失败");
    }
    setError(error, std::move(failure));
    return result;
}

std::optional<QANGPTKComponent> QANGPTKManager::importFromOuterMount(const fs::path& outer,
                                                                     bool overwrite,
                                                                     QANGPTKError* error) {
    fs::path innerImage;
    std::string version;
    if (!_locateInnerDmgAt(outer, &innerImage, &version, error)) {
        return std::nullopt;
    }
    if (version != "2.1" && version != "3.0") {
        QANGPTKError failure = QANGPTKError::make(1002, "不支持的 GPTK 版本: " + version);
        failure.version = version;
        setError(error, std::move(failure));
        return std::nullopt;
    }
    fs::path inner;
    if (!MountDmgReadOnly(innerImage, &inner, error) || !_validateGPTKLayoutAt(inner, error)) {
        return std::nullopt;
    }
    fs::path dest = installPathForVersion(version);
    if (somethingAt(dest) && !overwrite) {
        QANGPTKError failure = QANGPTKError::make(1003, "GPTK " + version + " 已导入");
        failure.version = version;
        setError(error, std::move(failure));
        return std::nullopt;
    }
    if (!_installFromInnerMount(inner, version, dest, error)) {
        return std::nullopt;
    }
    return QANGPTKComponent{componentIdForVersion(version), displayNameForVersion(version), version,
                            dest.string()};
}

bool QANGPTKManager::_locateInnerDmgAt(const fs::path& mount, fs::path* innerDmgPath,
                                       std::string* version, QANGPTKError* error) {
    std::error_code ec;
    fs::directory_iterator it(mount, ec);
    if (ec) {
        setError(error, QANGPTKError::make(1001, "读取 dmg 内容失败"));
        return false;
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : it) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = kInnerPrefix;
    const std::string suffix = kInnerSuffix;
    for (const std::string& name : names) {
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        std::string middle = trimSpacesAndTabs(
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
        if (middle.empty()) {
            continue;
        }
        *innerDmgPath = mount / name;
        *version = middle;
        return true;
    }
    setError(error, QANGPTKError::make(1001, "未在 dmg 中找到 GPTK 内层组件"));
    return false;
}

bool QANGPTKManager::_validateGPTKLayoutAt(const fs::path& mount, QANGPTKError* error) {
    const fs::path lib = mount / "redist/lib";
    for (const fs::path& folder :
         {lib, lib / "external", lib / "wine", lib / "wine/x86_64-unix",
          lib / "wine/x86_64-windows", lib / "external/D3DMetal.framework"}) {
        if (!isFolder(folder)) {
            setError(error, QANGPTKError::make(1001, "GPTK 内部结构校验失败"));
            return false;
        }
    }
    if (!somethingAt(lib / "external/libd3dshared.dylib")) {
        setError(error, QANGPTKError::make(1001, "GPTK 内部缺少 libd3dshared.dylib"));
        return false;
    }
    return true;
}

bool QANGPTKManager::_installFromInnerMount(const fs::path& mount, const std::string& version,
                                            const fs::path& destDir, QANGPTKError* error) {
    std::error_code ec;
    fs::create_directories(destDir.parent_path(), ec);
    if (ec) {
        setError(error, withUnderlying(1007, "创建父目录失败", ec));
        return false;
    }
    fs::path temp = destDir;
    temp += ".tmp";
    fs::path backup = destDir;
    backup += ".bak";
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    if (!fs::create_directory(temp, ec) || ec) {
        setError(error, QANGPTKError::make(1007, "创建临时目录失败"));
        return false;
    }
    auto fail = [&](QANGPTKError failure) {
        fs::remove_all(temp, ignored);
        setError(error, std::move(failure));
        return false;
    };
    if (!copyTree(mount / "redist/lib/external", temp / "external", ec)) {
        return fail(withUnderlying(1005, "复制 external 失败", ec));
    }
    if (!copyTree(mount / "redist/lib/wine", temp / "wine", ec)) {
        return fail(withUnderlying(1005, "复制 wine 失败", ec));
    }
    if (!writeAtomically(temp / kManifestName, manifestFor(version).dump(2))) {
        return fail(QANGPTKError::make(1007, "写 manifest 失败"));
    }
    fs::remove_all(backup, ignored);
    if (somethingAt(destDir)) {
        fs::rename(destDir, backup, ec);
        if (ec) {
            return fail(withUnderlying(1007, "无法替换已存在的组件目录", ec));
        }
    }
    fs::rename(temp, destDir, ec);
    if (ec) {
        if (somethingAt(backup)) {
            fs::rename(backup, destDir, ignored);
        }
        return fail(withUnderlying(1007, "重命名为目标目录失败", ec));
    }
    fs::remove_all(backup, ignored);
    return true;
}
