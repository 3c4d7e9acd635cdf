#pragma once
// The shared pool of per-app download-button view models, created by the store's start-up.
//
//   QANApkInfoViewModelPool::sharedPool();
//
// The view models come with the download button subsystem; until then the pool only exists.

class QANApkInfoViewModelPool {
  public:
    static QANApkInfoViewModelPool& sharedPool();

  private:
    QANApkInfoViewModelPool();
};
