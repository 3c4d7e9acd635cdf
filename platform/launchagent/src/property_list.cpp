#include "qan/launchagent/property_list.h"

#include <plist/plist.h>

#include "qan/fileio/file_io.h"

namespace qan::launchagent {

void PropertyList::Free::operator()(void* root) const { plist_free(static_cast<plist_t>(root)); }

PropertyList::PropertyList() : root_(plist_new_dict()) {}
PropertyList::PropertyList(void* root) : root_(root) {}
PropertyList::~PropertyList() = default;
PropertyList::PropertyList(PropertyList&&) noexcept = default;
PropertyList& PropertyList::operator=(PropertyList&&) noexcept = default;
PropertyList::PropertyList(const PropertyList& other) : root_(plist_copy(other.root_.get())) {}
PropertyList& PropertyList::operator=(const PropertyList& other) {
    if (this != &other) root_.reset(plist_copy(other.root_.get()));
    return *this;
}

std::optional<PropertyList> PropertyList::fromXml(const std::string& xml, std::string* error) {
    plist_t root = nullptr;
    if (!xml.empty()) plist_from_memory(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    if (root == nullptr) {
        *error = "not a property list";
        return std::nullopt;
    }
    if (plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        *error = "the property list is not a dictionary";
        return std::nullopt;
    }
    return PropertyList(root);
}

std::optional<PropertyList> PropertyList::readFile(const std::filesystem::path& path,
                                                   std::string* error) {
    std::string content;
    switch (fileio::readWholeFile(path, content, *error)) {
        case fileio::ReadOutcome::Missing:
            *error = path.string() + ": no such file";
            return std::nullopt;
        case fileio::ReadOutcome::Failed:
            return std::nullopt;
        case fileio::ReadOutcome::Read:
            break;
    }
    auto plist = fromXml(content, error);
    if (!plist) *error = path.string() + ": " + *error;
    return plist;
}

std::string PropertyList::toXml() const {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root_.get()), &xml, &length);
    std::string text = xml != nullptr ? std::string(xml, length) : std::string();
    free(xml);
    return text;
}

bool PropertyList::writeFileAtomically(const std::filesystem::path& path,
                                       std::string* error) const {
    // Install records are read by the service manager, which may run as another user.
    return fileio::writeFileAtomically(path, toXml(), *error,
                                       {.mode = 0644, .createFolder = false});
}

std::optional<std::string> PropertyList::string(const std::string& key) const {
    plist_t value = plist_dict_get_item(static_cast<plist_t>(root_.get()), key.c_str());
    if (value == nullptr || plist_get_node_type(value) != PLIST_STRING) return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(value, &text);
    std::string result = text != nullptr ? text : "";
    free(text);
    return result;
}

void PropertyList::setString(const std::string& key, const std::string& value) {
    plist_dict_set_item(static_cast<plist_t>(root_.get()), key.c_str(),
                        plist_new_string(value.c_str()));
}

std::optional<bool> PropertyList::boolean(const std::string& key) const {
    plist_t value = plist_dict_get_item(static_cast<plist_t>(root_.get()), key.c_str());
    if (value == nullptr || plist_get_node_type(value) != PLIST_BOOLEAN) return std::nullopt;
    uint8_t flag = 0;
    plist_get_bool_val(value, &flag);
    return flag != 0;
}

std::vector<std::string> PropertyList::stringArray(const std::string& key) const {
    std::vector<std::string> result;
    plist_t array = plist_dict_get_item(static_cast<plist_t>(root_.get()), key.c_str());
    if (array == nullptr || plist_get_node_type(array) != PLIST_ARRAY) return result;
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
        plist_t item = plist_array_get_item(array, i);
        if (plist_get_node_type(item) != PLIST_STRING) continue;
        char* text = nullptr;
        plist_get_string_val(item, &text);
        result.emplace_back(text != nullptr ? text : "");
        free(text);
    }
    return result;
}

void PropertyList::setFirstString(const std::string& key, const std::string& value) {
    plist_t dict = static_cast<plist_t>(root_.get());
    plist_t array = plist_dict_get_item(dict, key.c_str());
    if (array == nullptr || plist_get_node_type(array) != PLIST_ARRAY) {
        array = plist_new_array();
        plist_dict_set_item(dict, key.c_str(), array);
    }
    if (plist_array_get_size(array) == 0)
        plist_array_append_item(array, plist_new_string(value.c_str()));
    else
        plist_array_set_item(array, plist_new_string(value.c_str()), 0);
}

}  // namespace qan::launchagent
