#pragma once
// The routes' environment with the running program's defaults filled in.

#include "StorvaneApp/QANRoutes.h"

namespace storvane::app {
QANRoutes::Environment routesEnvironment();
}
