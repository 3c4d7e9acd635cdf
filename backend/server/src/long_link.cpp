#include "long_link.h"

#include <algorithm>

#include "backend_log.h"

namespace qan_backend {

using nlohmann::json;

void LongLink::serve(boost::beast::tcp_stream stream,
                     boost::beast::http::request<boost::beast::http::string_body> request) {
    std::erase_if(connections_, [](const auto& c) { return !c->socket->isOpen(); });
    if (connections_.size() >= kMaxConnections) {
        backendLog("long link: refused a connection beyond " + std::to_string(kMaxConnections));
        boost::beast::error_code ignored;
        stream.socket().close(ignored);
        return;
    }
    auto connection = std::make_shared<Connection>();
    connection->id = nextId_++;
    std::weak_ptr<Connection> weak = connection;
    PushSocket::Events events;
    events.opened = [this, id = connection->id](const std::string&) {
        log_.add({{"kind", "longlink"}, {"connection", id}, {"event", "open"}});
    };
    events.text = [this, weak](const std::string& text) {
        if (auto self = weak.lock()) received(*self, text);
    };
    events.ended = [this, id = connection->id](bool) {
        log_.add({{"kind", "longlink"}, {"connection", id}, {"event", "close"}});
    };
    connection->socket =
        std::make_shared<PushSocket>(std::move(stream), std::move(events), kMaxFrameBytes);
    connections_.push_back(connection);
    connection->socket->accept(std::move(request));
}

void LongLink::received(Connection& connection, const std::string& text) {
    json entry = {{"kind", "longlink"}, {"connection", connection.id}, {"event", "text"}};
    const json message = json::parse(text, nullptr, false);
    if (message.is_object()) {
        entry["message"] = withoutSecrets(message);
        if (const json guid = message.value("guid", json()); guid.is_string())
            connection.guid = guid.get<std::string>();
        if (const json openId = message.value("openId", json()); openId.is_string())
            connection.openId = openId.get<std::string>();
    } else {
        entry["malformed"] = true;
    }
    log_.add(std::move(entry));
}

std::size_t LongLink::push(const std::string& text, const std::string& guid) {
    std::size_t sent = 0;
    for (const auto& connection : connections_) {
        if (!connection->socket->isOpen() || (!guid.empty() && connection->guid != guid)) continue;
        connection->socket->send(text);
        ++sent;
    }
    log_.add({{"kind", "longlink"}, {"event", "push"}, {"delivered", sent}});
    return sent;
}

json LongLink::connections() const {
    json open = json::array();
    for (const auto& connection : connections_) {
        if (!connection->socket->isOpen()) continue;
        open.push_back(
            {{"id", connection->id}, {"guid", connection->guid}, {"openId", connection->openId}});
    }
    return open;
}

void LongLink::closeAll() {
    for (const auto& connection : connections_) connection->socket->drop();
    connections_.clear();
}

}  // namespace qan_backend
