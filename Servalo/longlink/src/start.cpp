#include "Servalo/LongLink/start.h"

#include "BackendSettings/BackendClients.h"
#include "Servalo/LongLink/ServaloLongLinkManager.h"

namespace servalo::longlink {

void start(QANMessageCenter& center) {
    // The link's host and the token that signs its requests come from backend.json; without
    // them the link has no host and says so in its log.
    corvex::backend::useBackendForSharedLongLink();
    ServaloLongLinkManager::sharedManager().startWithMessageCenter(&center);
}

}  // namespace servalo::longlink
