#pragma once
// Tracks a set of tasks and tells when all of them have finished.
//
//   qan::dispatch::Group group;
//   for (auto& file : files) qan::dispatch::async(group, workers, [file] { compress(file); });
//   group.enter();                                  // work that is not a queue task
//   download(url, [&group] { group.leave(); });
//   group.notify(qan::dispatch::mainQueue(), [] { showDone(); });   // once the group is empty
//   if (!group.wait(std::chrono::seconds(5))) log("still busy");
//
// A group is empty when every enter() has been matched by a leave(). notify() tasks go to
// their queues each time the group becomes empty, every one of them once; on an empty group
// notify() posts at once. A leave() without a matching enter() is refused and changes nothing.
// The group may be destroyed while its tasks still run; the queues given to notify() must
// outlive the notify tasks.

#include <memory>

#include "qan/dispatch/queue.h"
#include "qan/dispatch/timer.h"

namespace qan::dispatch {

namespace internal {
struct GroupState;
}

class Group {
  public:
    Group();
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    void enter();
    // False (and nothing changes) when there is no enter() left to match.
    bool leave();

    void notify(Queue& queue, Task task);

    // Blocks until the group is empty. Returns false when `timeout` ran out first.
    void wait();
    [[nodiscard]] bool wait(Duration timeout);

  private:
    friend bool async(Group& group, Queue& queue, Task task);
    std::shared_ptr<internal::GroupState> state_;
};

// Runs the task on the queue as a member of the group: the group is entered now and left when
// the task has finished (also when it throws). False, with the group unchanged, when the queue
// refuses the task or the task is empty.
bool async(Group& group, Queue& queue, Task task);

}  // namespace qan::dispatch
