#pragma once
// Reports the screenshot tool's entry points and switches as events of a virtual app.
//
//   GlimbraReporter::sharedInstance().reportShowAppFromSource("menubar_panel", "scrolling");
//   GlimbraReporter::sharedInstance().reportToggleStatus(1, "shortcuts", "settings");

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class GlimbraReporter {
  public:
    // Reports at once through the reporting facade.
    using Sink = std::function<void(const std::string& code, const nlohmann::json& params)>;

    static GlimbraReporter& sharedInstance();

    // An empty sink reports through QANJXDataReporter().
    explicit GlimbraReporter(Sink sink = nullptr);

    static nlohmann::json virtualAppParams();
    // Trimmed; empty gives "unknown", "menubar_panel" gives "menubar".
    static std::string normalizedSource(const std::optional<std::string>& source);
    void reportShowAppFromSource(const std::optional<std::string>& source,
                                 const std::optional<std::string>& feature);
    void reportToggleStatus(int status, const std::optional<std::string>& toggleName,
                            const std::optional<std::string>& sourceScene);
    void reportEventCode(const std::string& code, const nlohmann::json& params);

  private:
    Sink sink_;
};
