#pragma once
// The service's parts beyond the core, put into the slots the start-up fills in its order.

#include "ServaloService.h"

namespace servalo {

LaterServices serviceParts();

}  // namespace servalo
