// The server side of the IPC wire format, scripted from the command line, for tests that need a
// real peer process over a real socket.
//
//   piplet_test_server --socket PATH [options]
//
//   --socket PATH           listen here (bound under PATH + ".tmp", then renamed, so the path
//                           appears only once connections are accepted)
//   --mode MODE             what happens with every received frame (default echo):
//                             echo     write the payload back unchanged
//                             respond  a record of type "request" gets a "response" with the same
//                                      action and request_id, from = its to, to = its from, and
//                                      its info; other records get nothing
//                             silent   read and drop
//                             noread   never read (the client's writes back up)
//   --response-error N      error_code of responses in respond mode (default 0)
//   --response-delay-ms N   wait before each answer (default 0)
//   --on-connect STEPS      comma-separated steps done on each accepted connection first:
//                             event:ACTION  push {"action":ACTION,"from":"service","pid":-1,
//                                           "to":"","type":"event"}
//                             raw:TEXT      a frame holding TEXT (no commas in TEXT)
//                             malformed     a frame holding text that is not JSON
//                             zero          a zero-length frame
//                             oversize:N    a header announcing N bytes, then N bytes of 'x'
//                             header:N      only a header announcing N bytes (a stalled payload)
//                             split         the next frame's header in two writes, 100 ms apart
//                             sleep:MS      wait
//                             close         close the connection
//   --log FILE              append every received payload, one line each
//   --close-after N         close each connection after receiving N frames
//   --restart-after N       after N received frames in total: close every connection and the
//                           listening socket, remove the path, wait --restart-delay-ms
//                           (default 500), listen again
//   --as-uid N              own the socket file and listen as user N (needs root): stands for a
//                           server of another user
//   --any-peer              accept peers of any user (default: only this server's own user)
//
// Peers of another user are closed at once without a byte. SIGTERM ends the server and removes
// the socket file.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "QANSocketClient/fd_io.h"
#include "QANSocketClient/frame_format.h"

namespace {

struct Options {
    std::string socketPath;
    std::string mode = "echo";
    int64_t responseError = 0;
    int responseDelayMs = 0;
    std::vector<std::string> onConnect;
    std::string logFile;
    long closeAfter = 0;
    long restartAfter = 0;
    int restartDelayMs = 500;
    long asUid = -1;
    bool anyPeer = false;
};

std::atomic<bool> gStop{false};
std::atomic<bool> gRestart{false};
std::atomic<long> gFramesTotal{0};
std::mutex gConnectionsMutex;
std::set<int> gConnections;
std::mutex gLogMutex;

void onSignal(int) { gStop = true; }

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "piplet_test_server: %s\n", why);
    std::exit(2);
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value for " + flag).c_str());
            return argv[++i];
        };
        if (flag == "--socket") {
            o.socketPath = value();
        } else if (flag == "--mode") {
            o.mode = value();
        } else if (flag == "--response-error") {
            o.responseError = std::stoll(value());
        } else if (flag == "--response-delay-ms") {
            o.responseDelayMs = std::stoi(value());
        } else if (flag == "--on-connect") {
            o.onConnect = splitCommas(value());
        } else if (flag == "--log") {
            o.logFile = value();
        } else if (flag == "--close-after") {
            o.closeAfter = std::stol(value());
        } else if (flag == "--restart-after") {
            o.restartAfter = std::stol(value());
        } else if (flag == "--restart-delay-ms") {
            o.restartDelayMs = std::stoi(value());
        } else if (flag == "--as-uid") {
            o.asUid = std::stol(value());
        } else if (flag == "--any-peer") {
            o.anyPeer = true;
        } else {
            usage(("unknown flag " + flag).c_str());
        }
    }
    if (o.socketPath.empty()) usage("--socket is required");
    if (o.mode != "echo" && o.mode != "respond" && o.mode != "silent" && o.mode != "noread") {
        usage("unknown --mode");
    }
    return o;
}

bool sendFrame(int fd, const std::string& payload) {
    return piplet::writeAll(fd, piplet::encodeFrame(payload), -1);
}

std::optional<std::string> readFrame(int fd) {
    unsigned char header[piplet::kFrameHeaderBytes];
    if (!piplet::readAll(fd, header, sizeof header)) return std::nullopt;
    std::string payload(piplet::decodeFrameLength(header), '\0');
    if (!piplet::readAll(fd, payload.data(), payload.size())) return std::nullopt;
    return payload;
}

void logPayload(const Options& o, const std::string& payload) {
    if (o.logFile.empty()) return;
    std::lock_guard lock(gLogMutex);
    std::ofstream(o.logFile, std::ios::app) << payload << '\n';
}

std::optional<std::string> responseTo(const Options& o, const std::string& payload) {
    auto in = nlohmann::json::parse(payload, nullptr, false);
    if (!in.is_object() || in.value("type", "") != "request") return std::nullopt;
    nlohmann::json out = nlohmann::json::object();
    out["type"] = "response";
    out["action"] = in.value("action", "");
    out["from"] = in.value("to", "");
    out["to"] = in.value("from", "");
    out["pid"] = static_cast<int>(getpid());
    if (in.contains("request_id")) out["request_id"] = in["request_id"];
    if (in.contains("info")) out["info"] = in["info"];
    if (o.responseError != 0) out["error_code"] = o.responseError;
    return out.dump();
}

// False when the connection was closed by a step.
bool runOnConnect(const Options& o, int fd) {
    for (const std::string& step : o.onConnect) {
        auto colon = step.find(':');
        std::string name = step.substr(0, colon);
        std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (name == "event") {
            nlohmann::json ev = {
                {"type", "event"}, {"action", arg}, {"from", "service"}, {"to", ""}, {"pid", -1}};
            sendFrame(fd, ev.dump());
        } else if (name == "raw") {
            sendFrame(fd, arg);
        } else if (name == "malformed") {
            sendFrame(fd, "{\"type\":\"event\",\"action\":");
        } else if (name == "zero") {
            piplet::writeAll(fd, piplet::encodeFrameHeader(0), -1);
        } else if (name == "oversize") {
            uint32_t n = static_cast<uint32_t>(std::stoul(arg));
            piplet::writeAll(fd, piplet::encodeFrameHeader(n), -1);
            piplet::writeAll(fd, std::string(n, 'x'), -1);
        } else if (name == "header") {
            piplet::writeAll(fd, piplet::encodeFrameHeader(std::stoul(arg)), -1);
        } else if (name == "split") {
            // The header of a frame announcing the "split" event, written in two pieces.
            std::string frame = piplet::encodeFrame(
                R"({"action":"split","from":"service","pid":-1,"to":"","type":"event"})");
            piplet::writeAll(fd, frame.substr(0, 2), -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            piplet::writeAll(fd, frame.substr(2), -1);
        } else if (name == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
        } else if (name == "close") {
            return false;
        } else {
            std::fprintf(stderr, "piplet_test_server: unknown step %s\n", step.c_str());
        }
    }
    return true;
}

void serve(const Options& o, int fd) {
    bool open = runOnConnect(o, fd);
    if (open && o.mode == "noread") {
        pollfd p{fd, POLLRDHUP, 0};
        while (!gStop && !gRestart && poll(&p, 1, 50) == 0) {
        }
        open = false;
    }
    for (long frames = 0; open;) {
        std::optional<std::string> payload = readFrame(fd);
        if (!payload) break;
        ++frames;
        logPayload(o, *payload);
        if (o.responseDelayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(o.responseDelayMs));
        }
        if (o.mode == "echo") {
            sendFrame(fd, *payload);
        } else if (o.mode == "respond") {
            if (auto answer = responseTo(o, *payload)) sendFrame(fd, *answer);
        }
        if (o.restartAfter > 0 && ++gFramesTotal == o.restartAfter) gRestart = true;
        if (o.closeAfter > 0 && frames >= o.closeAfter) break;
    }
    {
        std::lock_guard lock(gConnectionsMutex);
        gConnections.erase(fd);
    }
    close(fd);
}

int listenOn(const Options& o) {
    std::string tmpPath = o.socketPath + ".tmp";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (tmpPath.size() >= sizeof addr.sun_path) usage("socket path too long");
    std::memcpy(addr.sun_path, tmpPath.c_str(), tmpPath.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(tmpPath.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("piplet_test_server: bind");
        std::exit(1);
    }
    chmod(tmpPath.c_str(), 0600);
    if (o.asUid >= 0) {
        // The kernel records the credentials of the listen() caller for SO_PEERCRED.
        if (chown(tmpPath.c_str(), static_cast<uid_t>(o.asUid), static_cast<gid_t>(-1)) != 0 ||
            setresuid(o.asUid, o.asUid, 0) != 0) {
            std::perror("piplet_test_server: --as-uid");
            std::exit(1);
        }
    }
    if (listen(fd, 16) != 0) {
        std::perror("piplet_test_server: listen");
        std::exit(1);
    }
    if (o.asUid >= 0 && setresuid(0, 0, 0) != 0) std::exit(1);
    if (rename(tmpPath.c_str(), o.socketPath.c_str()) != 0) {
        std::perror("piplet_test_server: rename");
        std::exit(1);
    }
    return fd;
}

bool peerAllowed(const Options& o, int fd) {
    if (o.anyPeer) return true;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    uid_t own = o.asUid >= 0 ? static_cast<uid_t>(o.asUid) : geteuid();
    return cred.uid == own;
}

// Each connection's thread closes its own descriptor; here they are only shut down, so no
// descriptor is closed under a thread that still uses it.
void closeEverything(int listenFd, const Options& o, std::vector<std::thread>& workers) {
    close(listenFd);
    unlink(o.socketPath.c_str());
    {
        std::lock_guard lock(gConnectionsMutex);
        for (int fd : gConnections) shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers) worker.join();
    workers.clear();
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    int listenFd = listenOn(o);
    std::vector<std::thread> workers;
    while (!gStop) {
        if (gRestart) {
            closeEverything(listenFd, o, workers);
            std::this_thread::sleep_for(std::chrono::milliseconds(o.restartDelayMs));
            gRestart = false;
            listenFd = listenOn(o);
        }
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!peerAllowed(o, fd)) {
            close(fd);
            continue;
        }
        {
            std::lock_guard lock(gConnectionsMutex);
            gConnections.insert(fd);
        }
        workers.emplace_back(serve, std::cref(o), fd);
    }
    closeEverything(listenFd, o, workers);
    return 0;
}
