#include "QANMacLoderoConfig/QANMacLoderoLogImpl.h"

const std::shared_ptr<QANMacLoderoLogImpl>& QANMacLoderoLogImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<QANMacLoderoLogImpl>(std::make_shared<QANMacLoderoLogImpl>());
    return *instance;
}
