#include "jsoncmd/async_curl.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "qan/dispatch/main_loop.h"

struct AsyncCurl::Transfer {
    std::function<void(bool)> done;
    std::string response;
};

namespace {

size_t onBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

}  // namespace

AsyncCurl::AsyncCurl(std::string url, const QANMacHttpHeaders& headers, std::string body)
    : url_(std::move(url)), body_(std::move(body)) {
    for (const auto& [name, value] : headers.fields()) {
        headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
    }
    headers_ = curl_slist_append(headers_, "Expect:");
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { work(); });
}

AsyncCurl::~AsyncCurl() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    for (CURL* easy : idle_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
}

void AsyncCurl::send(std::function<void(bool ok)> done) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(done));
    }
    curl_multi_wakeup(multi_);
}

void AsyncCurl::start(std::function<void(bool)> done) {
    CURL* easy = nullptr;
    if (idle_.empty()) {
        easy = curl_easy_init();
    } else {
        easy = idle_.back();
        idle_.pop_back();
    }
    auto* transfer = new Transfer{std::move(done), {}};
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->response);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_multi_add_handle(multi_, easy);
}

void AsyncCurl::work() {
    while (true) {
        std::vector<std::function<void(bool)>> added;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            added.swap(pending_);
        }
        for (auto& done : added) start(std::move(done));
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const bool ok = message->data.result == CURLE_OK;
            curl_multi_remove_handle(multi_, message->easy_handle);
            idle_.push_back(message->easy_handle);
            qan::dispatch::mainQueue().async([transfer, ok] {
                const nlohmann::json parsed =
                    nlohmann::json::parse(transfer->response, nullptr, false);
                transfer->done(ok && parsed.is_object());
                delete transfer;
            });
        }
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}
