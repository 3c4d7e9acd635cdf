// The fake's HTTP side: records each request and answers with its path's scripted stream.

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "FakeLongLinkImpl.h"

namespace http = boost::beast::http;

namespace {

class SseResponder : public std::enable_shared_from_this<SseResponder> {
  public:
    SseResponder(boost::beast::tcp_stream stream, FakeLongLink::SseScript script)
        : stream_(std::move(stream)),
          script_(std::move(script)),
          timer_(stream_.get_executor()),
          response_(static_cast<http::status>(script_.status), 11),
          serializer_(response_) {
        response_.set(http::field::content_type, script_.contentType);
        response_.chunked(true);
        std::erase(script_.chunks, std::string());  // an empty chunk would end the body
    }

    void start() {
        http::async_write_header(stream_, serializer_,
                                 [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                                     if (ec) return self->finish();
                                     self->writeChunk(0);
                                 });
    }

  private:
    void writeChunk(size_t index) {
        if (index == script_.chunks.size()) {
            if (script_.abruptEnd) return finish();
            boost::asio::async_write(
                stream_, http::make_chunk_last(),
                [self = shared_from_this()](boost::beast::error_code, size_t) { self->finish(); });
            return;
        }
        auto write = [self = shared_from_this(), index] {
            boost::asio::async_write(
                self->stream_, http::make_chunk(boost::asio::buffer(self->script_.chunks[index])),
                [self, index](boost::beast::error_code ec, size_t) {
                    if (ec) return self->finish();
                    self->writeChunk(index + 1);
                });
        };
        if (index == 0) return write();
        timer_.expires_after(script_.chunkGap);
        timer_.async_wait([write](boost::beast::error_code) { write(); });
    }

    void finish() {
        boost::beast::error_code ignored;
        stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    boost::beast::tcp_stream stream_;
    FakeLongLink::SseScript script_;
    boost::asio::steady_timer timer_;
    http::response<http::empty_body> response_;
    http::response_serializer<http::empty_body> serializer_;
};

}  // namespace

void FakeLongLink::Impl::serveHttp(boost::beast::tcp_stream stream,
                                   http::request<http::string_body> request) {
    HttpRequestRecord seen;
    seen.method = std::string(request.method_string());
    seen.target = std::string(request.target());
    for (const auto& field : request)
        seen.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    seen.body = request.body();
    const std::string path = seen.target.substr(0, seen.target.find('?'));
    record([&](Snapshot& s) { s.httpRequests.push_back(seen); });

    SseScript script;
    {
        std::lock_guard lock(mutex);
        auto it = scripts.find(path);
        if (it != scripts.end())
            script = it->second;
        else
            script = {.status = 404, .contentType = "text/plain", .chunks = {"no such stream"}};
    }
    std::make_shared<SseResponder>(std::move(stream), std::move(script))->start();
}
