#pragma once
// The body of the store's page-data JSON commands: fixed fields, a layout naming the cards or
// data sources wanted, paging, and two typed parameter lists.
//
//   nlohmann::json body = QANJsonCmdRequestBuilder::builder()
//                             .withStandardParams()
//                             .setLayout("AppInfo")
//                             .setSize(15)
//                             .setPkgName("com.example.game")
//                             .buildBody();
//   auto cmd = QANMacJsonCmdRequest::initV2WithApi("dynamicard_macqan", "datasource", body);
//
// A builder is a plain value used by one caller at a time; setters return it so calls chain.
//
// Body: "bid" "qanmac", "preview" false, "size" 10, "offset" 0, "trace" false, "layout" when
// set, "listS" {name: {"repStr": [strings]}} and "listI" {name: {"repInt": [integers]}} only
// when something was put, and any other key set with setBodyValue. A name put twice keeps the
// last array; "pkgname" values go out in their online form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QANJsonCmdRequestBuilder {
  public:
    static QANJsonCmdRequestBuilder builder() { return QANJsonCmdRequestBuilder(); }
    // A new UUID text.
    static std::string generateRequestId();

    QANJsonCmdRequestBuilder();

    QANJsonCmdRequestBuilder& setPreview(bool preview);
    QANJsonCmdRequestBuilder& setSize(int64_t size);
    QANJsonCmdRequestBuilder& setOffset(int64_t offset);
    QANJsonCmdRequestBuilder& setTrace(bool trace);
    QANJsonCmdRequestBuilder& setLayout(const std::optional<std::string>& layout);
    QANJsonCmdRequestBuilder& putListS(const std::string& name,
                                       const std::optional<std::vector<std::string>>& values);
    QANJsonCmdRequestBuilder& putListS(const std::string& name,
                                       const std::optional<std::string>& value);
    QANJsonCmdRequestBuilder& putListI(const std::string& name,
                                       const std::optional<std::vector<int64_t>>& values);
    QANJsonCmdRequestBuilder& putListI(const std::string& name, int64_t value);
    QANJsonCmdRequestBuilder& setBodyValue(const nlohmann::json& value, const std::string& key);

    // The parameters every page request carries.
    QANJsonCmdRequestBuilder& injectCommonListSParams();
    QANJsonCmdRequestBuilder& injectCommonListIParams();
    QANJsonCmdRequestBuilder& withStandardParamsWithoutInstalled();
    // Also "installed_list" and "installed_appid_list" from the app-state store.
    QANJsonCmdRequestBuilder& withStandardParams();
    // Also "channel_id" and "media_type".
    QANJsonCmdRequestBuilder& withStandardParamsForAppInfo();
    QANJsonCmdRequestBuilder& setPkgName(const std::optional<std::string>& pkgName);
    QANJsonCmdRequestBuilder& setPkgNames(const std::vector<std::string>& pkgNames);
    QANJsonCmdRequestBuilder& setKeyword(const std::optional<std::string>& keyword);

    // A copy of the body; the builder can go on being used.
    nlohmann::json buildBody() const;

  private:
    nlohmann::json body_;
    nlohmann::json listS_ = nlohmann::json::object();
    nlohmann::json listI_ = nlohmann::json::object();
};
