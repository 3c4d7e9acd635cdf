#pragma once
// The sample catalogue read from the data folder: the apps with their item records, icons and
// packages (md5 and size computed when loaded), the category selectors, rank tags and
// navigation entries. Read once at start; immutable afterwards.
//
//   std::string error;
//   auto catalogue = Catalogue::load(dataFolder, error);
//   if (!catalogue) fail(error);
//   nlohmann::json item = catalogue->itemJson(*catalogue->find(pkg), "http://127.0.0.1:4000");

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qan_backend {

struct CatalogueApp {
    std::string pkgName;
    int64_t versionCode = 0;
    bool isGame = false;  // a parent category other than -1
    nlohmann::json item;  // the item record as the data file gives it
    std::string iconFile;
    std::vector<std::string> coverFiles;
    std::string packageFile;
    std::string md5;
    uint64_t size = 0;
    nlohmann::json appConfig;  // per-package documents, by key; null when none
};

class Catalogue {
  public:
    static std::optional<Catalogue> load(const std::filesystem::path& dataFolder,
                                         std::string& error);

    const std::vector<CatalogueApp>& apps() const { return apps_; }
    const CatalogueApp* find(const std::string& pkgName) const;
    // The item with the stand-in's URLs for its icon, covers and package, and the package's md5
    // and size.
    nlohmann::json itemJson(const CatalogueApp& app, const std::string& baseUrl) const;

    // {"title", "itemData"} of the games' or the software's category selector.
    const nlohmann::json& categorySelector(bool games) const;
    // The rank tags of a rank kind (1 software, 2 games, 3 mini games); empty when none.
    nlohmann::json rankTags(int64_t rankType) const;
    // The presentation of a card: {"title", "skip", "take"}, each optional; an empty object
    // for a card the data does not name.
    const nlohmann::json& cardPreset(const std::string& cardId) const;
    // The navigation entries with their icon URLs.
    nlohmann::json menuEntries(const std::string& baseUrl) const;

    // The file behind "/icons/<name>" (a regular file of the icons folder) or
    // "/packages/<name>" (the package of an app); none for any other name.
    std::optional<std::filesystem::path> iconFile(const std::string& name) const;
    std::optional<std::filesystem::path> packageFile(const std::string& name) const;
    std::string iconUrl(const std::string& baseUrl, const std::string& file) const;

    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::vector<CatalogueApp> apps_;
    nlohmann::json categories_;
    nlohmann::json menu_;
    nlohmann::json cards_;
};

// Reads a JSON file of the data folder; none, with the reason, when it cannot be read or is
// not a JSON object.
std::optional<nlohmann::json> readDataFile(const std::filesystem::path& file, std::string& error);

}  // namespace qan_backend
