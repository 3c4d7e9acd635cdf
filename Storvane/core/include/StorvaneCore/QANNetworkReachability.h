#pragma once
// Whether the internet can be reached now.
//
//   if (!QANNetworkReachability::isNetworkReachable()) showToast("网络不太顺畅，请检查网络设置");

class QANNetworkReachability {
  public:
    static bool isNetworkReachable();
};
