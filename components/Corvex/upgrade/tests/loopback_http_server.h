#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests from a fixed table of
// paths, 404 otherwise. Stopped and joined by its destructor.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class LoopbackHttpServer {
  public:
    explicit LoopbackHttpServer(std::map<std::string, std::string> routes);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string url(const std::string& path) const;
    void setRoute(const std::string& path, const std::string& body);

  private:
    void serve();
    void answer(int client);

    std::map<std::string, std::string> routes_;
    std::mutex mutex_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
