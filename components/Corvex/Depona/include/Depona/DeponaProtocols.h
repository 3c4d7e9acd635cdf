#pragma once
// What the resource service asks of its host, one interface per role. The host fills a
// DeponaDepends record with objects answering them; file, key-value, network, download and
// JSON model are required.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

class DeponaFileProtocol {
  public:
    virtual ~DeponaFileProtocol() = default;
    virtual bool fileExists(const std::string& path) = 0;
    virtual bool createDirectory(const std::string& path) = 0;
    // Removes a file or a folder with its contents; true when nothing is left.
    virtual bool removeItem(const std::string& path) = 0;
    virtual bool moveItem(const std::string& from, const std::string& to) = 0;
    // Lower-case hex MD5 of the file's bytes; none when it cannot be read.
    virtual std::optional<std::string> md5OfFile(const std::string& path) = 0;
};

class DeponaDownloadProtocol {
  public:
    using Progress = std::function<void(double fraction)>;
    using Completion = std::function<void(bool success, const QANError& error)>;

    virtual ~DeponaDownloadProtocol() = default;
    // Writes the body of `url` to `destPath`; the completion runs exactly once, on any thread.
    virtual void download(const std::string& taskId, const std::string& url,
                          const std::string& destPath, Progress progress,
                          Completion completion) = 0;
    // True when a running download of `taskId` was cancelled.
    virtual bool cancelDownload(const std::string& taskId) = 0;
};

// Roles the service can run without; the host may leave their slots empty.
class DeponaThreadPoolProtocol {
  public:
    virtual ~DeponaThreadPoolProtocol() = default;
    virtual void run(std::function<void()> task) = 0;
};

class DeponaVersionControlProtocol {
  public:
    virtual ~DeponaVersionControlProtocol() = default;
    virtual bool acceptsVersion(const std::string& resId, int64_t version) = 0;
};

class DeponaDownloadStorageProtocol {
  public:
    virtual ~DeponaDownloadStorageProtocol() = default;
    virtual std::string downloadFolderForResId(const std::string& resId) = 0;
};

class DeponaAutoUnzipProtocol {
  public:
    virtual ~DeponaAutoUnzipProtocol() = default;
    virtual bool unzip(const std::string& archive, const std::string& destFolder) = 0;
};

class DeponaPresetProtocol {
  public:
    virtual ~DeponaPresetProtocol() = default;
    virtual std::optional<std::string> presetPathForResId(const std::string& resId) = 0;
};

class DeponaRemoteLoadInterceptProtocol {
  public:
    virtual ~DeponaRemoteLoadInterceptProtocol() = default;
    // True stops the remote load of `resId`.
    virtual bool shouldInterceptRemoteLoad(const std::string& resId) = 0;
};

// Told when resource configurations were pulled again.
class DeponaResRefreshListener {
  public:
    virtual ~DeponaResRefreshListener() = default;
    virtual void onResConfigsRefreshed(const QANError& error) = 0;
};
