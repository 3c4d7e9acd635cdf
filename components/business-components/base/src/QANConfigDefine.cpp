#include "KestromBase/QANConfigDefine.h"

const std::vector<std::string>& QANConfigDefine::screenRecordForbiddenPackageNames() {
    static const std::vector<std::string> names = [] {
        const std::string package = QAN_SCREEN_RECORD_FORBIDDEN_PACKAGE;
        return package.empty() ? std::vector<std::string>{} : std::vector<std::string>{package};
    }();
    return names;
}
