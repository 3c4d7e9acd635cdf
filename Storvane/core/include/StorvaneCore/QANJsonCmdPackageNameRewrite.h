#pragma once
// Windows game-platform games are installed under local package names the backend does not
// know: version-3 commands send them in their online form. Installed once at program start as
// the command client's parameters rewrite.
//
//   QANJsonCmdPackageNameRewrite::install();
//
// For a version-3 command whose parameters are an object: a text "pkg_name" and the text
// members of a "groups" array go out as online names; every other command is left alone.

#include <optional>

#include <nlohmann/json.hpp>

class QANMacJsonCmdRequest;

class QANJsonCmdPackageNameRewrite {
  public:
    static void install();
    // The rewritten parameters, or std::nullopt when nothing changes.
    static std::optional<nlohmann::json> rewrite(const QANMacJsonCmdRequest& request,
                                                 const nlohmann::json& parameters);
};
