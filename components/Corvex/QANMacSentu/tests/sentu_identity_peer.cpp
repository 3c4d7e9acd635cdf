// Another process of the same user: prints the identifiers its own local service answers
// ("<q16> <q36>"), or nothing when it has none.

#include <cstdio>

#include "QANMacSentu/SentuLocalService.h"

int main() {
    SentuLocalService service;
    service.setMainInstance(true);
    service.start();
    SentuContent content = service.fetchSync();
    std::printf("%s %s\n", content.oldSentu.c_str(), content.newSentu.c_str());
    return content.newSentu.empty() ? 1 : 0;
}
