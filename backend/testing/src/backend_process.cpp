#include "qan_backend/testing/backend_process.h"

#include <array>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "child_process.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace qan_backend::testing {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

constexpr auto kRequestDeadline = std::chrono::seconds(20);

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The port of the first output line, once that line is complete.
std::optional<uint16_t> portLine(const std::string& output) {
    const auto end = output.find('\n');
    if (end == std::string::npos || end == 0 || end > 5) return std::nullopt;
    unsigned port = 0;
    for (size_t i = 0; i < end; ++i) {
        if (output[i] < '0' || output[i] > '9') return std::nullopt;
        port = port * 10 + static_cast<unsigned>(output[i] - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<uint16_t>(port);
}

}  // namespace

std::optional<std::string> HttpResult::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (sameHeaderName(key, name)) return value;
    return std::nullopt;
}

json HttpResult::json() const { return json::parse(body, nullptr, false); }

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

BackendProcess::BackendProcess() : BackendProcess(Options{}) {}

BackendProcess::BackendProcess(Options options) {
    settingsFile_ =
        options.settingsFile.empty() ? qan::paths::backendSettings() : options.settingsFile;
    std::error_code ec;
    outputFile_ = std::filesystem::temp_directory_path(ec) /
                  ("qan-backend." + std::to_string(::getpid()) + "." +
                   std::to_string(reinterpret_cast<uintptr_t>(this)) + ".out");
    std::filesystem::create_directories(settingsFile_.parent_path(), ec);
    std::vector<std::string> argv = {QAN_BACKEND_EXE, "--port", "0", "--settings",
                                     settingsFile_.string()};
    if (!options.dataFolder.empty()) argv.insert(argv.end(), {"--data", options.dataFolder});
    argv.insert(argv.end(), options.extraArguments.begin(), options.extraArguments.end());
    child_ = std::make_unique<qan_engine::testing::ChildProcess>(argv, outputFile_);
    if (!child_->started()) {
        error_ = child_->error();
        return;
    }
    std::optional<uint16_t> port;
    const bool ready = waitUntil(
        [&] {
            port = portLine(readText(outputFile_));
            return port || !child_->running();
        },
        options.startDeadline);
    if (!port) {
        error_ = std::string(ready ? "qan-backend ended before it answered"
                                   : "qan-backend printed no port in time") +
                 "; its output:\n" + output();
        stop();
        return;
    }
    std::string text, readError;
    if (qan::fileio::readWholeFile(settingsFile_, text, readError) ==
        qan::fileio::ReadOutcome::Read) {
        const json settings = json::parse(text, nullptr, false);
        if (settings.is_object() && settings.value("authToken", json()).is_string())
            authToken_ = settings["authToken"].get<std::string>();
    }
    port_ = *port;
}

BackendProcess::~BackendProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove(outputFile_, ec);
}

std::string BackendProcess::output() const { return readText(outputFile_); }

std::string BackendProcess::hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string BackendProcess::baseUrl() const { return "http://" + hostPort(); }

void BackendProcess::stop() {
    if (child_) child_->stop();
}

std::optional<int> BackendProcess::exitStatus() {
    if (!child_ || child_->running()) return std::nullopt;
    return child_->waitForExit();
}

bool BackendProcess::addAppKeys(const std::string& program, const json& keys) {
    std::string text, readError;
    if (qan::fileio::readWholeFile(settingsFile_, text, readError) !=
        qan::fileio::ReadOutcome::Read) {
        error_ = "cannot read " + settingsFile_.string() + ": " + readError;
        return false;
    }
    json settings = json::parse(text, nullptr, false);
    if (!settings.is_object()) {
        error_ = settingsFile_.string() + " is not a JSON object";
        return false;
    }
    settings["apps"][program] = keys;
    if (!qan::fileio::writeFileAtomically(settingsFile_, settings.dump(2), readError)) {
        error_ = "cannot write " + settingsFile_.string() + ": " + readError;
        return false;
    }
    return true;
}

HttpResult BackendProcess::request(const std::string& method, const std::string& target,
                                   const std::string& body, HeaderFields headers,
                                   bool scripting) const {
    HttpResult result;
    asio::io_context io;
    beast::tcp_stream stream(io);
    http::request<http::string_body> message;
    message.method_string(method);
    message.target(target);
    message.version(11);
    message.set(http::field::host, hostPort());
    for (const auto& [name, value] : headers) message.set(name, value);
    if (scripting) message.set(http::field::authorization, "Bearer " + authToken_);
    message.body() = body;
    message.prepare_payload();
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    stream.expires_after(kRequestDeadline);
    stream.async_connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), [&](beast::error_code ec) {
            if (ec) {
                result.error = "connect: " + ec.message();
                return;
            }
            http::async_write(stream, message, [&](beast::error_code ec, size_t) {
                if (ec) {
                    result.error = "write: " + ec.message();
                    return;
                }
                http::async_read(stream, buffer, parser, [&](beast::error_code ec, size_t) {
                    if (ec) result.error = "read: " + ec.message();
                });
            });
        });
    io.run();
    if (!result.error.empty() || !parser.is_done()) return result;
    const auto& response = parser.get();
    result.status = static_cast<int>(response.result_int());
    for (const auto& field : response)
        result.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    result.body = response.body();
    return result;
}

std::string BackendProcess::exchangeRaw(const std::string& bytes) const {
    asio::io_context io;
    beast::tcp_stream stream(io);
    std::string answer;
    std::array<char, 4096> chunk{};
    std::function<void()> readMore = [&] {
        stream.async_read_some(asio::buffer(chunk), [&](beast::error_code ec, size_t n) {
            answer.append(chunk.data(), n);
            if (!ec) readMore();
        });
    };
    stream.expires_after(kRequestDeadline);
    stream.async_connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), [&](beast::error_code ec) {
            if (ec) return;
            asio::async_write(stream, asio::buffer(bytes), [&](beast::error_code ec, size_t) {
                if (ec) return;
                // Nothing more comes: the end shows.
                stream.socket().shutdown(tcp::socket::shutdown_send, ec);
                readMore();
            });
        });
    io.run();
    return answer;
}

bool BackendProcess::script(const json& scripts) const {
    return request("POST", "/__qan-backend/script", scripts.dump(), {}, true).status == 200;
}

bool BackendProcess::clearScripts() const {
    return request("DELETE", "/__qan-backend/script", {}, {}, true).status == 200;
}

std::vector<json> BackendProcess::requests() const {
    const json list = request("GET", "/__qan-backend/requests", {}, {}, true).json();
    if (!list.is_object() || !list.value("requests", json()).is_array()) return {};
    return list["requests"].get<std::vector<json>>();
}

std::vector<json> BackendProcess::commands(const std::string& api) const {
    std::vector<json> found;
    for (const json& entry : requests())
        if (entry.value("kind", "") == "command" && entry.value("api", "") == api)
            found.push_back(entry);
    return found;
}

bool BackendProcess::clearRequests() const {
    return request("DELETE", "/__qan-backend/requests", {}, {}, true).status == 200;
}

json BackendProcess::longLinkConnections() const {
    const json answer = request("GET", "/__qan-backend/longlink", {}, {}, true).json();
    return answer.is_object() ? answer.value("connections", json::array()) : json::array();
}

int BackendProcess::pushLongLink(const json& message, const std::string& guid) const {
    const json body = {{"message", message}, {"guid", guid}};
    const json answer =
        request("POST", "/__qan-backend/longlink/push", body.dump(), {}, true).json();
    return answer.is_object() && answer.value("delivered", json()).is_number_integer()
               ? answer["delivered"].get<int>()
               : -1;
}

std::string BackendProcess::putFile(const std::string& name, const std::string& bytes) const {
    const json answer = request("PUT", "/__qan-backend/files/" + name, bytes, {}, true).json();
    return answer.is_object() ? answer.value("url", "") : std::string();
}

}  // namespace qan_backend::testing
