#include "catalogue.h"

#include <algorithm>

#include "catalogue_format.h"
#include "qan/fileio/file_io.h"
#include "qan_backend/hex_digest.h"

namespace qan_backend {

namespace {

namespace format = catalogue_format;
using nlohmann::json;

std::string textOf(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A plain file name the entry gives under `key`, checked to exist in `folder`.
bool readFileName(const json& entry, const char* key, const std::filesystem::path& folder,
                  std::string& name, std::string& error) {
    name = textOf(entry, key);
    if (!format::isPlainFileName(name)) {
        error = std::string(key) + " \"" + name + "\" is not a plain file name";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / name, ec)) {
        error = (folder / name).string() + " is missing";
        return false;
    }
    return true;
}

bool readApp(const json& entry, const std::filesystem::path& dataFolder, CatalogueApp& app,
             std::string& error) {
    if (!entry.is_object() || !entry.contains("item") || !entry["item"].is_object()) {
        error = "an app entry has no \"item\" object";
        return false;
    }
    app.item = entry["item"];
    app.pkgName = textOf(app.item, "pkg_name");
    if (!format::isPlainFileName(app.pkgName)) {
        error = "an app has no plain pkg_name";
        return false;
    }
    const json version = app.item.value("version_code", json());
    const json parent = app.item.value("parent_cate_id", json());
    if (!version.is_number_integer() || !parent.is_number_integer()) {
        error = app.pkgName + ": version_code and parent_cate_id must be integers";
        return false;
    }
    app.versionCode = version.get<int64_t>();
    app.isGame = parent.get<int64_t>() != -1;
    const std::filesystem::path icons = dataFolder / format::kIconsFolder;
    if (!readFileName(entry, "iconFile", icons, app.iconFile, error)) return false;
    for (const json& cover : entry.value("coverFiles", json::array())) {
        std::string name;
        if (!readFileName(json{{"coverFiles", cover}}, "coverFiles", icons, name, error))
            return false;
        app.coverFiles.push_back(name);
    }
    const json package = entry.value("package", json::object());
    app.packageFile = format::packageFileName(textOf(package, "kind"), app.pkgName);
    if (!readFileName(json{{"package", app.packageFile}}, "package",
                      dataFolder / format::kPackagesFolder, app.packageFile, error)) {
        error = app.pkgName + ": " + error + " (the build makes the packages)";
        return false;
    }
    std::string bytes, readError;
    if (qan::fileio::readWholeFile(dataFolder / format::kPackagesFolder / app.packageFile, bytes,
                                   readError) != qan::fileio::ReadOutcome::Read) {
        error = app.pkgName + ": " + readError;
        return false;
    }
    app.md5 = hexDigest(EVP_md5(), bytes);
    app.size = bytes.size();
    app.appConfig = entry.value("appConfig", json());
    return true;
}

}  // namespace

std::optional<json> readDataFile(const std::filesystem::path& file, std::string& error) {
    std::string text, readError;
    if (qan::fileio::readWholeFile(file, text, readError) != qan::fileio::ReadOutcome::Read) {
        error = file.string() + ": " + (readError.empty() ? "missing" : readError);
        return std::nullopt;
    }
    json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_object()) {
        error = file.string() + ": not a JSON object";
        return std::nullopt;
    }
    return parsed;
}

std::optional<Catalogue> Catalogue::load(const std::filesystem::path& dataFolder,
                                         std::string& error) {
    Catalogue catalogue;
    catalogue.folder_ = dataFolder;
    const auto apps = readDataFile(dataFolder / format::kAppsFile, error);
    const auto categories =
        apps ? readDataFile(dataFolder / format::kCategoriesFile, error) : std::nullopt;
    const auto menu =
        categories ? readDataFile(dataFolder / format::kMenuFile, error) : std::nullopt;
    const auto cards = menu ? readDataFile(dataFolder / format::kCardsFile, error) : std::nullopt;
    if (!cards) return std::nullopt;
    catalogue.cards_ = cards->value("cards", json::object());
    if (!catalogue.cards_.is_object()) catalogue.cards_ = json::object();
    for (const json& entry : apps->value("apps", json::array())) {
        CatalogueApp app;
        if (!readApp(entry, dataFolder, app, error)) return std::nullopt;
        if (catalogue.find(app.pkgName)) {
            error = app.pkgName + " is listed twice";
            return std::nullopt;
        }
        catalogue.apps_.push_back(std::move(app));
    }
    catalogue.categories_ = *categories;
    for (const json& entry : menu->value("entries", json::array())) {
        if (!entry.is_object() || !entry.value("entry", json()).is_object()) {
            error = "a navigation entry has no \"entry\" object";
            return std::nullopt;
        }
        std::string icon;
        if (!readFileName(entry, "iconFile", dataFolder / format::kIconsFolder, icon, error))
            return std::nullopt;
    }
    catalogue.menu_ = *menu;
    return catalogue;
}

const CatalogueApp* Catalogue::find(const std::string& pkgName) const {
    const auto it = std::find_if(apps_.begin(), apps_.end(),
                                 [&](const CatalogueApp& app) { return app.pkgName == pkgName; });
    return it == apps_.end() ? nullptr : &*it;
}

std::string Catalogue::iconUrl(const std::string& baseUrl, const std::string& file) const {
    return baseUrl + "/" + format::kIconsFolder + "/" + file;
}

json Catalogue::itemJson(const CatalogueApp& app, const std::string& baseUrl) const {
    json item = app.item;
    item["icon"] = iconUrl(baseUrl, app.iconFile);
    if (!app.coverFiles.empty()) {
        json covers = json::array();
        for (const auto& cover : app.coverFiles) covers.push_back(iconUrl(baseUrl, cover));
        item["horizontal_cover"] = covers;
    }
    item["apk_url"] = baseUrl + "/" + format::kPackagesFolder + "/" + app.packageFile;
    item["md5"] = app.md5;
    item["size"] = app.size;
    return item;
}

const json& Catalogue::categorySelector(bool games) const {
    static const json kNone = {{"title", ""}, {"itemData", json::array()}};
    const auto it = categories_.find(games ? "game" : "software");
    return it != categories_.end() && it->is_object() ? *it : kNone;
}

json Catalogue::rankTags(int64_t rankType) const {
    const json ranks = categories_.value("rank", json::object());
    const json tags =
        ranks.is_object() ? ranks.value(std::to_string(rankType), json::array()) : json::array();
    return tags.is_array() ? tags : json::array();
}

const json& Catalogue::cardPreset(const std::string& cardId) const {
    static const json kNone = json::object();
    const auto it = cards_.find(cardId);
    return it != cards_.end() && it->is_object() ? *it : kNone;
}

json Catalogue::menuEntries(const std::string& baseUrl) const {
    json entries = json::array();
    for (const json& entry : menu_.value("entries", json::array())) {
        json config = entry.value("entry", json::object());
        config["iconUrl"] = iconUrl(baseUrl, entry.value("iconFile", ""));
        entries.push_back(std::move(config));
    }
    return entries;
}

std::optional<std::filesystem::path> Catalogue::iconFile(const std::string& name) const {
    if (!format::isPlainFileName(name)) return std::nullopt;
    const std::filesystem::path file = folder_ / format::kIconsFolder / name;
    // A link could lead out of the folder: only regular files are served.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
        return std::nullopt;
    return file;
}

std::optional<std::filesystem::path> Catalogue::packageFile(const std::string& name) const {
    const auto it = std::find_if(apps_.begin(), apps_.end(),
                                 [&](const CatalogueApp& app) { return app.packageFile == name; });
    if (it == apps_.end()) return std::nullopt;
    return folder_ / format::kPackagesFolder / name;
}

}  // namespace qan_backend
