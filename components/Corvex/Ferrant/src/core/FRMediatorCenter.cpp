#include "Ferrant/core/FRMediatorCenter.h"

#include "Ferrant/core/FerrantSDKSettings.h"

namespace ferrant {

void FRLogMediator::log(int64_t level, const std::string& tag, const char* file, int32_t line,
                        const char* function, const std::optional<std::string>& content) const {
    if (!content || !logImpl_) {
        return;
    }
    std::string prefix = "[(null)][(null)] ";
    if (auto settings = settings_.lock()) {
        prefix = "[" + settings->systemId() + "][" + settings->envId.get() + "] ";
        auto tab = settings->tabBizSettings();
        if (tab && settings->systemId() == FerrantSDKSettingsVarixSystemId) {
            prefix += "[" + tab->sceneId.value_or("(null)") + "][" +
                      std::to_string(tab->pullConfigType) + "] ";
        }
    }
    logImpl_->log(level, tag, file, function, line, prefix + " " + *content);
}

}  // namespace ferrant
