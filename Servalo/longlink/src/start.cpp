#include "Servalo/LongLink/start.h"

#include "Servalo/LongLink/ServaloLongLinkManager.h"

namespace servalo::longlink {

void start(QANMessageCenter& center) {
    ServaloLongLinkManager::sharedManager().startWithMessageCenter(&center);
}

}  // namespace servalo::longlink
