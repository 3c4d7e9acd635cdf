#include "StorvaneCore/QANAppActiveRepoter.h"

#include <cmath>

#include "KestromReport/QANReportBaseParamsBuilder.h"
#include "StoreLog.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/TimeUtils.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANAppActiveRepoter";

}  // namespace

QANAppActiveRepoter::QANAppActiveRepoter() : QANAppActiveRepoter(Environment{}) {}

QANAppActiveRepoter::QANAppActiveRepoter(Environment environment) : env_(std::move(environment)) {
    if (!env_.report) env_.report = QANFacadeReportSink();
    if (!env_.sentu.current || !env_.sentu.fetch) env_.sentu = QANSentuSource::system();
    if (!env_.mainQueue) env_.mainQueue = &qan::dispatch::mainQueue();
    if (!env_.absoluteNow) env_.absoluteNow = TimeUtils::absoluteTimeNow;
    if (!env_.shouldTreatAsPlainWarmStart) {
        env_.shouldTreatAsPlainWarmStart = [] {
            return QANReportBaseParamsBuilder::sharedInstance().shouldTreatAsPlainWarmStart();
        };
    }
    if (!env_.refreshReportSession) {
        env_.refreshReportSession = [] {
            return QANReportBaseParamsBuilder::sharedInstance().refreshReportSession();
        };
    }
    STORE_LOG_INFO(kTag, "QANAppActiveRepoter 初始化");
}

int64_t QANAppActiveRepoter::nowMilliseconds() const {
    return static_cast<int64_t>(std::floor(env_.absoluteNow() * 1000));
}

void QANAppActiveRepoter::startActiveReport() {
    if (reporting_) {
        STORE_LOG_WARN(kTag, "活跃状态上报已启动，无需重复启动");
        return;
    }
    STORE_LOG_INFO(kTag, "开始应用活跃状态上报");
    reporting_ = true;
    const std::string sentu36 = env_.sentu.current();
    if (!sentu36.empty()) {
        STORE_LOG_INFO(kTag, "Sentu36 已可用，立即上报，sentu36: %@", sentu36.c_str());
        reportActiveEvent();
        return;
    }
    STORE_LOG_INFO(kTag, "Sentu36 暂不可用，等待异步获取或超时（5秒）后上报");
    waitForSentu_ = true;
    const std::weak_ptr<char> alive = alive_;
    env_.sentu.fetch([this, alive](const std::string& fetched) {
        if (!alive.lock()) {
            STORE_LOG_WARN(kTag, "QANAppActiveRepoter 已释放，忽略 Sentu 回调");
            return;
        }
        STORE_LOG_INFO(kTag, "Sentu 异步获取完成，sentu36: %@", fetched.c_str());
        didFetchSentu();
    });
    // Owned here, so it cannot fire once the reporter has gone.
    sentuTimeout_ = qan::dispatch::Timer::oneShot(env_.sentuWait, *env_.mainQueue, [this] {
        STORE_LOG_INFO(kTag, "Sentu 等待超时（5秒），执行兜底上报");
        didFetchSentu();
    });
}

void QANAppActiveRepoter::didFetchSentu() {
    if (!waitForSentu_) {
        STORE_LOG_VERBOSE(kTag, "Sentu 回调触发，但已不再等待（可能已上报或已停止）");
        return;
    }
    waitForSentu_ = false;
    STORE_LOG_INFO(kTag, "Sentu 已就绪，开始上报活跃事件");
    reportActiveEvent();
}

void QANAppActiveRepoter::reportActiveEvent() {
    if (!reporting_) {
        STORE_LOG_WARN(kTag, "reportActiveEvent 调用时 isReporting 为 NO，跳过上报");
        return;
    }
    const std::string sentu36 = env_.sentu.current();
    STORE_LOG_INFO(kTag, "上报应用活跃状态数据，sentu36: %@",
                   sentu36.empty() ? "(空)" : sentu36.c_str());
    startTimeInMilliseconds_ = nowMilliseconds();
    if (env_.shouldTreatAsPlainWarmStart()) QANAppConfig::setStartType(1, 1);
    const std::string session = env_.refreshReportSession();
    QANAppConfig::endTipsStartTypeProtection();
    STORE_LOG_INFO(kTag, "[show_market] market_session_id=%@ call_type=%@ call_subtype=%@",
                   session.c_str(), QANAppConfig::startTypeLabel(QANAppConfig::startType()).c_str(),
                   QANAppConfig::callSubtypeLabel(QANAppConfig::callSubtype()).c_str());
    env_.report("show_market", nlohmann::json(), true);
}

void QANAppActiveRepoter::reportExitEvent() {
    if (!reporting_) {
        STORE_LOG_WARN(kTag, "reportExitEvent 调用时 isReporting 为 NO，跳过上报");
        return;
    }
    if (startTimeInMilliseconds_ == 0) {
        STORE_LOG_VERBOSE(kTag, "startTime 未记录或已重置，跳过退出上报");
        return;
    }
    const int64_t stay = durationOfStay();
    STORE_LOG_INFO(kTag, "上报退出事件，停留时长: %lld ms (%.2f 秒)", static_cast<long long>(stay),
                   stay / 1000.0);
    env_.report("market_exit_event", {{"duration_of_stay", stay}}, true);
    startTimeInMilliseconds_ = 0;
}

int64_t QANAppActiveRepoter::durationOfStay() {
    if (startTimeInMilliseconds_ == 0) {
        STORE_LOG_WARN(kTag, "开始时间未记录，返回 0");
        return 0;
    }
    const int64_t now = nowMilliseconds();
    const int64_t stay = now - startTimeInMilliseconds_;
    if (stay < 0) {
        STORE_LOG_WARN(kTag, "计算时长异常（负数），currentTime: %lld, startTime: %lld",
                       static_cast<long long>(now),
                       static_cast<long long>(startTimeInMilliseconds_));
        return 0;
    }
    return stay;
}

void QANAppActiveRepoter::pauseActiveReport() {
    STORE_LOG_INFO(kTag, "暂停活跃状态上报");
    reportExitEvent();
}

void QANAppActiveRepoter::continueActiveReport() {
    STORE_LOG_INFO(kTag, "继续活跃状态上报");
    reportActiveEvent();
}

void QANAppActiveRepoter::stopActiveReport() {
    if (!reporting_) {
        STORE_LOG_VERBOSE(kTag, "stopActiveReport 调用时已处于停止状态");
        return;
    }
    STORE_LOG_INFO(kTag, "停止应用活跃状态上报，waitForSentu: %@", waitForSentu_ ? "YES" : "NO");
    reportExitEvent();
    waitForSentu_ = false;
    reporting_ = false;
    startTimeInMilliseconds_ = 0;
}
