// Per-app answers: the remote configuration documents of Android apps, the promotion source of
// an installer, and whether installed apps have a newer version in the catalogue.

#include <charconv>

#include "catalogue.h"
#include "command_registry.h"

namespace qan_backend {

namespace {

using nlohmann::json;

constexpr int64_t kNotInCatalogue = 1;

// The documents of the asked packages the catalogue has, each as JSON text under its key.
CommandReply prismelConf(const JsonCommand& command, const BackendContext& context) {
    const json groups = command.body.value("groups", json());
    if (!groups.is_array()) return CommandReply::malformed("groups is not a list");
    json items = json::array();
    for (const json& group : groups) {
        const CatalogueApp* app =
            group.is_string() ? context.catalogue.find(group.get<std::string>()) : nullptr;
        if (!app || !app->appConfig.is_object()) continue;
        json keyValues = json::array();
        for (const auto& [key, document] : app->appConfig.items())
            keyValues.push_back({{"key", key}, {"value", document.dump()}});
        items.push_back({{"group", app->pkgName}, {"key_values", keyValues}});
    }
    CommandReply reply;
    reply.body = {
        {"ret_code", 0}, {"ret_msg", ""}, {"config", {{"app_id", "qanmac"}, {"items", items}}}};
    return reply;
}

CommandReply installSource(const JsonCommand& command, const BackendContext& context) {
    const json id = command.body.value("source_id", json());
    if (!id.is_string() || id.get<std::string>().empty())
        return CommandReply::malformed("source_id is not a text");
    const json sources = context.installSources.value("sources", json::object());
    CommandReply reply;
    if (sources.is_object() && sources.contains(id.get<std::string>())) {
        const json& source = sources[id.get<std::string>()];
        reply.body = {{"source", source.dump()}};
    }
    return reply;
}

std::optional<int64_t> integerOf(const json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    int64_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

CommandReply checkAppUpdate(const JsonCommand& command, const BackendContext& context) {
    const json apps = command.body.value("apps", json());
    if (!apps.is_array()) return CommandReply::malformed("apps is not a list");
    json results = json::array();
    for (const json& entry : apps) {
        if (!entry.is_object() || !entry.value("pkg_name", json()).is_string()) continue;
        const std::string pkg = entry["pkg_name"].get<std::string>();
        const CatalogueApp* app = context.catalogue.find(pkg);
        const auto installed = integerOf(entry.value("src_version_code", json()));
        if (!app || !installed) {
            results.push_back({{"pkg_name", pkg}, {"code", kNotInCatalogue}, {"has_update", 0}});
            continue;
        }
        results.push_back({{"pkg_name", pkg},
                           {"code", 0},
                           {"has_update", app->versionCode > *installed ? 1 : 0}});
    }
    CommandReply reply;
    reply.body = {{"results", results}};
    return reply;
}

}  // namespace

void addAppAnswers(CommandRegistry& registry) {
    registry.add("qanmac_get_prismel_conf", prismelConf);
    registry.add("qanmac_get_install_source", installSource);
    registry.add("qanmac_check_app_update", checkAppUpdate);
}

}  // namespace qan_backend
