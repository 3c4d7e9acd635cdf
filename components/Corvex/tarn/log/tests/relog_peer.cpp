// The other process of the shared-prefix tests: an appender of its own writing numbered records.
//
//   relog_peer LOG_DIR PREFIX LABEL COUNT [SYNC_DIR]
//
// Writes COUNT records "<LABEL> record <n>". With SYNC_DIR it then creates SYNC_DIR/ready, waits
// for SYNC_DIR/go, writes COUNT more records and creates SYNC_DIR/done after closing. Exits 0
// when all went well, 2 on bad arguments, 3 when "go" never came.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qan/testsupport/eventually.h"
#include "tarn/log/relogger_appender.h"

namespace {

namespace fs = std::filesystem;

void WriteRecords(ReloggerAppender* appender, const std::string& label, int from, int count) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelInfo;
    info.tag = "peer";
    for (int n = from; n < from + count; ++n) {
        appender->Write(&info, (label + " record " + std::to_string(n)).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        fprintf(stderr, "usage: %s LOG_DIR PREFIX LABEL COUNT [SYNC_DIR]\n", argv[0]);
        return 2;
    }
    ReLogConfig config;
    config.log_dir = argv[1];
    config.name_prefix = argv[2];
    const std::string label = argv[3];
    const int count = atoi(argv[4]);

    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    WriteRecords(appender, label, 0, count);
    if (argc == 6) {
        const fs::path sync_dir = argv[5];
        std::ofstream(sync_dir / "ready").close();
        if (!qan::testsupport::eventually([&] { return fs::exists(sync_dir / "go"); })) return 3;
        WriteRecords(appender, label, count, count);
        ReloggerAppender::Release(appender);
        std::ofstream(sync_dir / "done").close();
        return 0;
    }
    ReloggerAppender::Release(appender);
    return 0;
}
