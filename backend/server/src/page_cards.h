#pragma once
// The components of the store's page answers: one per card id, in the shape the page models
// read ({"card_id", "data": {"name", "title", "max_app_cnt", "itemData"}, "report_info"}).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_registry.h"
#include "page_query.h"

namespace qan_backend {

// The cards of a scene when the command's layout names none; empty for a scene that always
// names its cards.
std::vector<std::string> sceneCards(const std::string& scene);

nlohmann::json pageComponent(const std::string& cardId, const std::string& scene,
                             const PageQuery& query, const BackendContext& context);

}  // namespace qan_backend
