#pragma once
// Plain libcurl in QANMacHttp's thread layout, with nothing of the client: the caller hands a
// request to a worker thread running one multi handle, and the completion comes back on the
// main loop. What QANMacHttp costs beyond this is its own work (signing, judging, statistics,
// logs).
//
//   AsyncCurl client(url, headers, body);
//   client.send([](bool ok) { ... });          // runs on qan::dispatch::mainQueue()

#include <curl/curl.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QANMacHttp/QANMacHttpHeaders.h"

class AsyncCurl {
  public:
    AsyncCurl(std::string url, const QANMacHttpHeaders& headers, std::string body);
    ~AsyncCurl();
    AsyncCurl(const AsyncCurl&) = delete;
    AsyncCurl& operator=(const AsyncCurl&) = delete;

    // POSTs the body; `done` gets whether a JSON object came back.
    void send(std::function<void(bool ok)> done);

  private:
    struct Transfer;
    void work();
    void start(std::function<void(bool)> done);

    const std::string url_;
    const std::string body_;
    curl_slist* headers_ = nullptr;
    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<std::function<void(bool)>> pending_;
    bool stopping_ = false;
    std::vector<CURL*> idle_;  // worker thread only
    std::thread worker_;
};
