#pragma once
// relog's named instance with an asynchronous appender, in the configurations worth comparing:
// zlib blocks with or without a server public key, and zstd blocks.

#include <memory>
#include <string>

#include "log_subject.h"

namespace qan::bench {

struct RelogVariant {
    std::string name;
    int compression = 0;  // ReLogConfig::compression: 0 zlib, 1 zstd
    int compression_level = 6;
    bool server_key = false;  // a fresh key pair; its private half decodes the files
};

std::unique_ptr<LogSubject> MakeRelogSubject(const RelogVariant& variant);

}  // namespace qan::bench
