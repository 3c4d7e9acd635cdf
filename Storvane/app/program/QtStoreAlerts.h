#pragma once
// The store's questions as Qt alerts: StoreAlerts' presenter in the program.

#include "StorvaneApp/StoreAlerts.h"

int runQtStoreAlert(const StoreAlerts::Request& request);
