// servalo_test_store: a stand-in for the store program in the service's integration tests. It
// joins the IPC as "appstore", appends every record it receives to a file the test reads, and
// answers requests as scripted.
//
//   servalo_test_store [--record FILE] [--socket PATH] [--answer ACTION]... [--fail ACTION=CODE]...
//                      [--exclusive 0|1] [--runBackground]
//
//   --record FILE        append one line per received record (its JSON text as received); the
//                        first line is {"started":[argv...]}
//   --socket PATH        the service's socket (default: the per-user socket)
//   --answer ACTION      answer requests of ACTION with info {"answeredBy":"servalo_test_store"}
//   --fail ACTION=CODE   answer requests of ACTION with error_code CODE
//   --exclusive 0|1      answer the service's "checkExclusiveForOpenApp" with
//                        "checkExclusiveForOpenAppResult" whose canProceed is the value
//   --runBackground      accepted as the service passes it for a hidden start
//
// When the service starts it, the flags come from the file named by the environment variable
// SERVALO_TEST_STORE_FLAGS (one flag or value per line), added before those of the command line.
// Requests of other actions are left unanswered, like the real store. SIGTERM ends it with 0.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "QANSocketClient/QANSocketClient.h"
#include "QANSocketClient/QANSocketMsgData.h"
#include "qan/paths/paths.h"

namespace {

struct StoreOptions {
    std::string record;
    std::string socket;
    std::set<std::string> answer;
    std::map<std::string, int64_t> fail;
    std::optional<std::string> exclusiveVerdict;
};

std::vector<std::string> flagsFromEnvironment() {
    std::vector<std::string> flags;
    const char* file = std::getenv("SERVALO_TEST_STORE_FLAGS");
    if (!file) return flags;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) flags.push_back(line);
    return flags;
}

bool parse(const std::vector<std::string>& args, StoreOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--runBackground") continue;
        if (i + 1 >= args.size()) {
            error = "missing value for " + flag;
            return false;
        }
        const std::string& value = args[++i];
        if (flag == "--record") {
            options.record = value;
        } else if (flag == "--socket") {
            options.socket = value;
        } else if (flag == "--answer") {
            options.answer.insert(value);
        } else if (flag == "--exclusive") {
            if (value != "0" && value != "1") {
                error = "invalid value for --exclusive: " + value;
                return false;
            }
            options.exclusiveVerdict = value;
        } else if (flag == "--fail") {
            const std::size_t equals = value.find('=');
            char* end = nullptr;
            const long long code = equals == std::string::npos
                                       ? 0
                                       : std::strtoll(value.c_str() + equals + 1, &end, 10);
            if (code == 0 || !end || *end != '\0') {
                error = "invalid value for --fail: " + value;
                return false;
            }
            options.fail[value.substr(0, equals)] = code;
        } else {
            error = "unknown flag: " + flag;
            return false;
        }
    }
    return true;
}

// One whole line per write on an O_APPEND descriptor: lines never interleave.
class Recorder {
  public:
    explicit Recorder(const std::string& file)
        : fd_(file.empty()
                  ? -1
                  : ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}
    ~Recorder() {
        if (fd_ >= 0) ::close(fd_);
    }
    void line(const std::string& text) {
        if (fd_ < 0) return;
        const std::string whole = text + "\n";
        (void)!::write(fd_, whole.data(), whole.size());
    }

  private:
    int fd_;
};

std::string registration() {
    return nlohmann::json{{"type", "event"},
                          {"action", "regist"},
                          {"from", "appstore"},
                          {"to", ""},
                          {"pid", ::getpid()}}
        .dump();
}

// The verdict on an open-app exclusivity check, sent to the service as the store does.
std::optional<std::string> exclusiveVerdictFor(const StoreOptions& options,
                                               const QANSocketMsgData& check) {
    if (!options.exclusiveVerdict || check.action != "checkExclusiveForOpenApp")
        return std::nullopt;
    QANSocketMsgData verdict;
    verdict.type = "event";
    verdict.action = "checkExclusiveForOpenAppResult";
    verdict.from = "appstore";
    verdict.to = "service";
    verdict.pid = ::getpid();
    verdict.info = std::map<std::string, std::string>{{"original_from", check.from},
                                                      {"canProceed", *options.exclusiveVerdict}};
    return verdict.to_json();
}

std::optional<std::string> answerFor(const StoreOptions& options, const std::string& payload) {
    const std::optional<QANSocketMsgData> request = QANSocketMsgData::from_json(payload);
    if (request && request->type == "event") return exclusiveVerdictFor(options, *request);
    if (!request || request->type != "request" || request->request_id.empty()) return std::nullopt;
    QANSocketMsgData response;
    response.type = "response";
    response.action = request->action;
    response.from = "appstore";
    response.to = request->from;
    response.pid = ::getpid();
    response.request_id = request->request_id;
    if (auto code = options.fail.find(request->action); code != options.fail.end()) {
        response.error_code = code->second;
        response.info = std::map<std::string, std::string>{{"error", "scripted failure"}};
    } else if (options.answer.count(request->action)) {
        response.info = std::map<std::string, std::string>{{"answeredBy", "servalo_test_store"}};
    } else {
        return std::nullopt;
    }
    return response.to_json();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = flagsFromEnvironment();
    args.insert(args.end(), argv + 1, argv + argc);
    StoreOptions options;
    std::string error;
    if (!parse(args, options, error)) {
        std::fprintf(stderr, "servalo_test_store: %s\n", error.c_str());
        return 2;
    }
    if (options.socket.empty()) {
        auto path = qan::paths::socketPath("qanMac." + std::to_string(::getuid()) + ".socket");
        options.socket = path ? path.path().string() : std::string();
    }

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    Recorder recorder(options.record);
    recorder.line(nlohmann::json{
        {"started", std::vector<std::string>(argv, argv + argc)},
        {"pid",
         ::getpid()}}.dump());

    QANSocketClient client(options.socket);
    client.setMessageCallback([&](const std::string& payload) {
        if (payload == QANSocketClient::kRegisterToServer) {
            client.sendMessage(registration());
            return;
        }
        if (payload == QANSocketClient::kRestartService) return;
        recorder.line(payload);
        if (auto answer = answerFor(options, payload)) client.sendMessage(*answer);
    });
    IPCError connectError;
    bool connected = false;
    for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
        connected = client.connectToServer(&connectError);
        if (!connected) ::usleep(100 * 1000);
    }
    if (!connected || !client.sendMessage(registration())) {
        std::fprintf(stderr, "servalo_test_store: cannot join the IPC: %s\n",
                     connectError.message.c_str());
        return 1;
    }
    int signal = 0;
    sigwait(&stop, &signal);
    client.disconnect();
    return 0;
}
