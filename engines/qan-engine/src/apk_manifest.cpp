#include "qan_engine/apk_manifest.h"

#include <optional>

#include "qan/process/run.h"
#include "qan_engine/tool_lookup.h"

namespace qan_engine {

namespace {

// The value of `key='...'` within one line of aapt output.
std::optional<std::string> quotedValue(std::string_view line, std::string_view key) {
    std::size_t at = 0;
    while ((at = line.find(key, at)) != std::string_view::npos) {
        const bool wordStart = at == 0 || line[at - 1] == ' ' || line[at - 1] == ':';
        const std::size_t quote = at + key.size();
        if (wordStart && line.substr(quote, 2) == "='") {
            const std::size_t end = line.find('\'', quote + 2);
            if (end == std::string_view::npos) return std::nullopt;
            return std::string(line.substr(quote + 2, end - quote - 2));
        }
        at = quote;
    }
    return std::nullopt;
}

}  // namespace

ApkManifest parseAaptBadging(std::string_view output) {
    ApkManifest manifest;
    manifest.source = "aapt";
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (line.rfind("package:", 0) == 0) {
            manifest.packageName = quotedValue(line, "name").value_or("");
            manifest.versionCode = quotedValue(line, "versionCode").value_or("");
            manifest.versionName = quotedValue(line, "versionName").value_or("");
        } else if (line.rfind("application-label:'", 0) == 0 && line.size() >= 20 &&
                   line.back() == '\'') {
            manifest.label = std::string(line.substr(19, line.size() - 20));
        }
    }
    if (manifest.packageName.empty()) manifest.error = "aapt found no package name";
    if (manifest.label.empty()) manifest.label = manifest.packageName;
    return manifest;
}

ApkManifest manifestFromFileName(const std::filesystem::path& file) {
    ApkManifest manifest;
    manifest.source = "fileName";
    manifest.packageName = file.stem().string();
    manifest.label = manifest.packageName;
    if (manifest.packageName.empty() || manifest.packageName.front() == '.')
        manifest.error = "no package name in file name: " + file.filename().string();
    return manifest;
}

ApkManifest readApkManifest(const std::filesystem::path& apk) {
    const std::optional<std::filesystem::path> aapt = findTool("aapt");
    if (!aapt) return manifestFromFileName(apk);
    const qan::process::RunResult result = qan::process::run(
        {aapt->string(), "dump", "badging", apk.string()}, {.out = qan::process::Output::Capture});
    if (!result.launched || result.exitStatus != 0) {
        ApkManifest failed;
        failed.source = "aapt";
        failed.error = "aapt could not read " + apk.string() +
                       (result.launched ? " (exit " + std::to_string(result.exitStatus) + ")"
                                        : ": " + result.error);
        return failed;
    }
    return parseAaptBadging(result.out);
}

}  // namespace qan_engine
