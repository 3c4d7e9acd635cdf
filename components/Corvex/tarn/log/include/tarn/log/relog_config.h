#pragma once
// Configuration of an appender or named logger instance.
//
//   ReLogConfig config;
//   config.log_dir = logs_dir;       // required
//   config.name_prefix = "QAN_app";  // first part of every file name
//   config.server_key = hex128;      // anything but 128 hex digits: no encryption

#include <string>

enum TAppenderMode {
    kAppenderAsync = 0,
    kAppenderSync = 1,
};

enum TCompressMode {
    kZlib = 0,
    kZstd = 1,  // any other value means zlib
};

struct ReLogConfig {
    TAppenderMode mode = kAppenderAsync;
    std::string log_dir;
    std::string name_prefix;
    std::string server_key;
    int compression = kZlib;
    int compression_level = 6;  // zstd only; zlib always deflates at level 9
    std::string cache_dir;      // receives files first and holds the mapped region
    int cache_keep_days = 0;    // 0 or less: files leave cache_dir as soon as possible
};
