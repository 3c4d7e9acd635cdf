#include "qan/launchagent/property_list.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <plist/plist.h>

namespace qan::launchagent {

namespace {

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeAllFd(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = errnoText(path.string());
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    auto plist = fromXml(content.str(), error);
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
    const std::string xml = toXml();
    std::string temp = path.string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = errnoText(temp);
        return false;
    }
    ::fchmod(fd, 0644);
    bool ok = writeAllFd(fd, xml.data(), xml.size()) && ::fsync(fd) == 0;
    if (!ok) *error = errnoText(temp);
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = errnoText(temp);
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        *error = errnoText(path.string());
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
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
