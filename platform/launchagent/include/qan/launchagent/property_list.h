#pragma once
// A property-list dictionary kept as libplist holds it, so keys this code never touches
// survive a read-modify-write unchanged. Files are written as XML.
//
//   std::string error;
//   auto plist = qan::launchagent::PropertyList::readFile(templatePath, &error);
//   if (!plist) return report(error);
//   plist->setFirstString("ProgramArguments", exe);
//   plist->setString("StandardOutPath", logDir / "servalo.log");
//   if (!plist->writeFileAtomically(installedPath, &error)) report(error);

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qan::launchagent {

class PropertyList {
  public:
    // An empty dictionary.
    PropertyList();
    ~PropertyList();
    PropertyList(PropertyList&&) noexcept;
    PropertyList& operator=(PropertyList&&) noexcept;
    PropertyList(const PropertyList& other);
    PropertyList& operator=(const PropertyList& other);

    // XML or binary; the top level has to be a dictionary.
    static std::optional<PropertyList> readFile(const std::filesystem::path& path,
                                                std::string* error);
    static std::optional<PropertyList> fromXml(const std::string& xml, std::string* error);

    // Writes a sibling temporary file, syncs it and renames it over `path`: a reader sees the
    // old file or the new one, never a part.
    bool writeFileAtomically(const std::filesystem::path& path, std::string* error) const;
    std::string toXml() const;

    // Empty when the key is missing or not a string.
    std::optional<std::string> string(const std::string& key) const;
    void setString(const std::string& key, const std::string& value);
    std::optional<bool> boolean(const std::string& key) const;

    // The strings of an array value (other elements skipped); empty when not an array.
    std::vector<std::string> stringArray(const std::string& key) const;
    // Sets the first element of an array value, making the array when it is missing, empty or
    // of another type. The other elements stay.
    void setFirstString(const std::string& key, const std::string& value);

  private:
    struct Free {
        void operator()(void* node) const;
    };
    explicit PropertyList(void* root);
    std::unique_ptr<void, Free> root_;  // a libplist dictionary node
};

}  // namespace qan::launchagent
