// The store pages' data command: one component per card of the body's layout, or the scene's
// own cards when the layout names none.

#include "command_registry.h"
#include "page_cards.h"
#include "page_query.h"

namespace qan_backend {

namespace {

using nlohmann::json;

CommandReply dynamicCards(const JsonCommand& command, const BackendContext& context) {
    std::string error;
    const auto query = PageQuery::read(command.body, error);
    if (!query) return CommandReply::malformed(error);
    const std::vector<std::string> cards =
        query->cardIds.empty() ? sceneCards(command.scene) : query->cardIds;
    json components = json::array();
    for (const std::string& cardId : cards)
        components.push_back(pageComponent(cardId, command.scene, *query, context));
    CommandReply reply;
    reply.body = {{"ret", 0}, {"data", {{"components", std::move(components)}}}};
    return reply;
}

}  // namespace

void addPageAnswers(CommandRegistry& registry) { registry.add("dynamicard_macqan", dynamicCards); }

}  // namespace qan_backend
