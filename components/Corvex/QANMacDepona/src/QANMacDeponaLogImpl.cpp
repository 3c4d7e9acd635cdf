#include "QANMacDepona/QANMacDeponaLogImpl.h"

const std::shared_ptr<QANMacDeponaLogImpl>& QANMacDeponaLogImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<QANMacDeponaLogImpl>(std::make_shared<QANMacDeponaLogImpl>());
    return *instance;
}
