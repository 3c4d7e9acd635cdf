#include "tarn/comm/alarm.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <memory>
#include <utility>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/timer.h"
#include "tarn/comm/mutex.h"
#include "tarn/comm/scoped_lock.h"

namespace {

struct AlarmRecord {
    int64_t id;
    std::unique_ptr<qan::dispatch::Timer> timer;
    std::unique_ptr<TimerRuner> runner;
};

// Made on first use and never destroyed: a timer may fire while the process exits.
struct Alarms {
    Mutex mutex;
    std::list<AlarmRecord> records;
};

Alarms& GetAlarms() {
    static Alarms* const alarms = new Alarms();
    return *alarms;
}

// Takes the record out of the list under the lock. The caller lets it go outside the lock, as
// destroying a timer waits for a callback that may itself be waiting for the lock.
template <typename Match>
std::unique_ptr<AlarmRecord> TakeRecord(Match match) {
    Alarms& alarms = GetAlarms();
    ScopedLock lock(alarms.mutex);
    auto found = std::find_if(alarms.records.begin(), alarms.records.end(), match);
    if (found == alarms.records.end()) return nullptr;
    auto record = std::make_unique<AlarmRecord>(std::move(*found));
    alarms.records.erase(found);
    record->timer->cancel();
    return record;
}

}  // namespace

bool StartAlarm(int64_t id, int64_t millis) {
    Alarms& alarms = GetAlarms();
    ScopedLock lock(alarms.mutex);
    for (const AlarmRecord& record : alarms.records) {
        if (record.id == id) return false;
    }

    auto runner = std::make_unique<TimerRuner>();
    auto fired = std::make_shared<qan::dispatch::Timer*>(nullptr);
    TimerRuner* target = runner.get();
    auto timer = std::make_unique<qan::dispatch::Timer>(
        qan::dispatch::mainQueue(), std::chrono::milliseconds(millis),
        qan::dispatch::Duration::zero(), [target, fired] { target->Run(*fired); });
    // Known to the callback before the timer can fire.
    *fired = timer.get();
    if (!timer->start()) return false;
    alarms.records.push_back({id, std::move(timer), std::move(runner)});
    return true;
}

bool StopAlarm(int64_t id) {
    return TakeRecord([id](const AlarmRecord& record) { return record.id == id; }) != nullptr;
}

void TimerRuner::Run(qan::dispatch::Timer* timer) {
    // Runs inside the timer's callback, where letting the timer go does not wait.
    TakeRecord([timer](const AlarmRecord& record) { return record.timer.get() == timer; });
}
