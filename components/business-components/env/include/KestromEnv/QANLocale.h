#pragma once
// The locale reader lives in KestromBase; this name stays for existing includes.

#include "KestromBase/QANLocale.h"
