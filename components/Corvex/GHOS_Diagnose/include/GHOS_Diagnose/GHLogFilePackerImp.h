#pragma once
// Packs files for an upload into one zip archive in its pack folder.
//
//   auto packer = std::make_shared<GHLogFilePackerImp>();
//   packer->setCustomPackDir("/tmp/GHOSLogTmp/");
//   std::string error;
//   if (auto zip = packer->packFiles(files, &error)) send(*zip);

#include <mutex>
#include <optional>
#include <string>
#include <vector>

class GHLogFilePackerImp {
  public:
    void setCustomPackDir(const std::string& folderPath);
    // The pack folder: the custom one, else "GHOSLogTmp" in the temporary folder.
    std::string packDir() const;

    // Entries are named after the files' last components, made unique ("a(1).log"). None, with
    // the reason in `error`, when no archive could be written.
    std::optional<std::string> packFiles(const std::vector<std::string>& files, std::string* error);

  private:
    mutable std::mutex mutex_;
    std::string customPackDir_;
};
