#include "StorvaneCore/QANNetworkReachability.h"

#include <memory>

#include "qan/reachability/reachability.h"

bool QANNetworkReachability::isNetworkReachable() {
    static const std::unique_ptr<qan::reachability::Reachability> internet =
        qan::reachability::Reachability::forInternetConnection();
    return internet->currentFlags().reachable;
}
