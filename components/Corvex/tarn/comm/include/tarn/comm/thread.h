#pragma once
// A handle on one thread of execution that can be started again after it ends.
//
//   Thread worker([] { DoWork(); });
//   worker.start();
//   worker.join();
//
//   // A one-shot run 5000 ms from now; the thread goes on after the handle is dropped.
//   Thread([] { Cleanup(); }).start_after(5000);

#include <functional>
#include <pthread.h>

class Thread {
  public:
    struct RunnableReference;

    explicit Thread(const std::function<void()>& body, const char* name = nullptr,
                    bool outside_join = false);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // 0 or the system's error code; a thread that runs already is left alone (0).
    int start(bool* started = nullptr);
    int start_after(long millis);
    // EDEADLK from the thread itself; 0 once the thread has ended.
    int join();

    // Runs on the new thread before the body of a delayed start.
    static void WaitDelay(RunnableReference* ref, long millis);

  private:
    int startThread(bool* started, long delay_ms, const char* operation);

    RunnableReference* runable_ref_;
    pthread_attr_t attr_;
    bool outside_join_;
};
