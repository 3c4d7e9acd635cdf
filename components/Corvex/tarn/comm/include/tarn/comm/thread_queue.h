#pragma once
// Runs work in the background on one process-wide operation queue.
//
//   RunWithTarget(&Compress, file);          // Compress(file) on a queue thread
//   RunWithTargetNoParam(&CleanUp);
//   ThreadQueue::RunWithTarget(uploader, &Uploader::Send, batch);  // uploader->Send(batch)
//
// Each call answers whether the work was queued; the queue decides how many run at once.

#include <functional>
#include <memory>

extern "C" {

bool RunWithTarget(void (*function)(void* arg), void* arg);
bool RunWithTargetNoParam(void (*function)());

}  // extern "C"

class ThreadQueue {
  public:
    // The target and the object are held until the call has run.
    template <typename T, typename A>
    static bool RunWithTarget(std::shared_ptr<T> target, void (T::*selector)(std::shared_ptr<A>),
                              std::shared_ptr<A> object) {
        if (!target || selector == nullptr) return false;
        return Enqueue([target = std::move(target), selector, object = std::move(object)] {
            ((*target).*selector)(object);
        });
    }

  private:
    static bool Enqueue(std::function<void()> run);
};
