#pragma once
// Runs a program from an argument vector (never through a shell) and waits for it.
//
//   auto r = qan::process::run({"/usr/bin/env", "true"});
//   if (!r.launched) report(r.error);               // not found, not executable, ...
//   else if (r.exitStatus != 0) report(r.err);      // with RunOptions{.err = Output::Capture}
//
// argv[0] without a slash is looked up on PATH. Captured output is drained from both pipes
// while the program runs, so a chatty program never blocks on a full pipe. With a time-out a
// program still running when it passes is killed (SIGKILL; what it started itself is left
// alone) and the result says so; the output read until then is kept.
//
//   auto r = qan::process::run({"killall", "-HUP", "plank"}, {}, std::chrono::seconds(10));
//   if (r.timedOut) report("no answer in 10 s");

#include <chrono>
#include <string>
#include <vector>

namespace qan::process {

enum class Output { Discard, Capture, Inherit };

struct RunOptions {
    Output out = Output::Discard;
    Output err = Output::Discard;
};

struct RunResult {
    bool launched = false;
    std::string error;      // why it could not be launched
    int exitStatus = -1;    // the exit code, or 128 + signal number when a signal ended it
    bool timedOut = false;  // killed when the time-out passed
    std::string out;
    std::string err;
};

RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});
// The same, killing the program when it still runs after `timeout`.
RunResult run(const std::vector<std::string>& argv, const RunOptions& options,
              std::chrono::milliseconds timeout);

}  // namespace qan::process
