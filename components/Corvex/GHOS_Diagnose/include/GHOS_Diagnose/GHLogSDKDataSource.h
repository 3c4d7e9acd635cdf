#pragma once
// What the log-diagnosis SDK asks of the program it serves. Held weakly by the SDK's
// configuration; called on the SDK's threads.

#include <string>
#include <vector>

class GHLogSDKDataSource {
  public:
    virtual ~GHLogSDKDataSource() = default;
    // Identifies the device in uploads and commands.
    virtual std::string guidForGHLog() = 0;
    // Tags exempt from the automatic-upload frequency limit and traffic quota.
    virtual std::vector<std::string> whitelistForAutoUploadTags() = 0;
    // Files added to a server-requested upload before packing.
    virtual std::vector<std::string> extraFilesForGHLogReport() = 0;
};
