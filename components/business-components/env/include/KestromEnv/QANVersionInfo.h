#pragma once
// The store's and the Windows engine's version texts, read once from the public store.
//
//   std::string engine = QANVersionInfo::sharedInstance().engineVersion();   // "3.1.2.45"

#include <optional>
#include <string>

class QANMacTessel;

class QANVersionInfo {
  public:
    std::string engineVersionName;
    std::string engineBuildNo;
    std::string engineVersionCode;
    std::string minAssociatedEngineVersionCode;
    std::string imageVersion;
    std::string imageVersionCode;
    std::string marketVersionName;
    std::string marketBuildNo;
    std::string marketChannel;

    static QANVersionInfo& sharedInstance();
    // Reads the keys of `publicTessel` once (the public store when null).
    explicit QANVersionInfo(QANMacTessel* publicTessel);

    // name.build when both are non-empty, else the name.
    std::string engineVersion() const;
    std::string marketVersion() const;
    // name.build when both are non-empty, else nothing.
    std::optional<std::string> fullEngineVersion() const;
    // "a.b.c..." -> "abc41"; fewer than three parts change nothing.
    void initImageVersionCode();

  private:
    void setupEngineInfo();
    void setupMarketInfo();

    QANMacTessel& publicTessel_;
};
