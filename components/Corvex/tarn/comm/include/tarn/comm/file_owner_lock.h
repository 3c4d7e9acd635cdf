#pragma once
// The one owner of a file: an exclusive flock(2) held on a descriptor of its own until
// Release() or destruction. The kernel drops the lock when the holder dies, so a file whose lock
// can be taken has no living owner: what it holds was left by one that closed or crashed.
//
//   FileOwnerLock owner;
//   if (owner.TryTake(dir + "/log.mmap3") == FileOwnerLock::kTaken) {
//       ... recover, map and write the file ...
//   }
//
// flock and not fcntl: an fcntl lock belongs to the whole process, so a second opener in the
// same process would be granted it too, and closing any descriptor of the file would drop it.

#include <string>

class FileOwnerLock {
  public:
    enum Result {
        kTaken,          // this object owns the file now
        kHeldElsewhere,  // a living owner holds it: leave the file alone
        kFailed,         // the file cannot be opened or locked at all
    };

    FileOwnerLock() = default;
    ~FileOwnerLock();
    FileOwnerLock(const FileOwnerLock&) = delete;
    FileOwnerLock& operator=(const FileOwnerLock&) = delete;

    // Opens the file (created empty, mode 0600, when missing) and locks it without waiting. A
    // lock held already is released first.
    Result TryTake(const std::string& path);
    void Release();
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};
