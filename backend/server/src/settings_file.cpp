#include "settings_file.h"

#include <nlohmann/json.hpp>

#include "BackendSettings/BackendSettings.h"
#include "BackendSettings/BackendSettingsFormat.h"
#include "qan/fileio/file_io.h"
#include "qan_backend/hex_digest.h"

namespace qan_backend {

namespace format = corvex::backend::format;

std::optional<StandInSettings> settingsForStandIn(const std::filesystem::path& file, uint16_t port,
                                                  std::string& error) {
    const corvex::backend::ReadResult read = corvex::backend::readBackendSettings(file);
    StandInSettings settings;
    if (read.status == corvex::backend::ReadStatus::Refused) {
        error = file.string() + " refused: " + read.problem;
        return std::nullopt;
    }
    if (read.status == corvex::backend::ReadStatus::Loaded) {
        settings.authToken = read.settings.authToken;
        settings.hostInFile = read.settings.host;
        return settings;
    }
    settings.authToken = randomHex(32);
    if (settings.authToken.empty()) {
        error = "no random token could be made";
        return std::nullopt;
    }
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // The maker's backend hands out each program's SDK ids and keys; the stand-in does the same
    // for the programs that exist, so they reach remote configuration without editing the file.
    const nlohmann::json exampleApp = {{format::kLoderoAppId, "qan-backend-example"},
                                       {format::kLoderoAppKey, randomHex(16)},
                                       {format::kDataReportAppKey, randomHex(16)}};
    const nlohmann::json text = {{format::kScheme, "http"},
                                 {format::kHost, host},
                                 {format::kLongLinkHost, host},
                                 {format::kConfigHost, host},
                                 {format::kAuthToken, settings.authToken},
                                 {format::kApps, {{"corvex_setup_example", exampleApp}}}};
    std::string writeError;
    if (!qan::fileio::writeFileAtomically(file, text.dump(2) + "\n", writeError)) {
        error = file.string() + " cannot be written: " + writeError;
        return std::nullopt;
    }
    settings.written = true;
    settings.hostInFile = host;
    return settings;
}

}  // namespace qan_backend
