// The statistics event of commands: sampling, fields, extras and connection measurements.

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HttpTestFixture.h"
#include "NetworkMetrics.h"

namespace qanmac_http_test {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

class QANMacHttpStatTest : public HttpTest {
  protected:
    void SetUp() override {
        HttpTest::SetUp();
        randomBelow = [this](uint64_t bound) {
            bounds.push_back(bound);
            return nextDraw;
        };
    }
    uint64_t nextDraw = 0;
    std::vector<uint64_t> bounds;
};

TEST_F(QANMacHttpStatTest, ReportsOneInRatio) {
    struct Case {
        const char* name;
        int64_t successRatio;
        int64_t failureRatio;
        uint64_t draw;
        bool fail;
        bool reported;
    };
    const Case cases[] = {
        {"success, drawn 0 of 10", 10, 1, 0, false, true},
        {"success, drawn 3 of 10", 10, 1, 3, false, false},
        {"failure, ratio 1", 10, 1, 5, true, true},
        {"success, ratio 0", 0, 1, 0, false, false},
        {"success, ratio -1", -1, 1, 0, false, false},
        {"failure, ratio 0", 10, 0, 0, true, false},
        {"failure, ratio 4, drawn 0", 10, 4, 0, true, true},
    };
    for (const auto& c : cases) {
        client().setSuccessReportRatio(c.successRatio);
        client().setFailureReportRatio(c.failureRatio);
        nextDraw = c.draw;
        const size_t before = reportedEvents().size();
        backend.setReply("/v3/s", {.status = c.fail ? 503 : 200});
        send(QANMacJsonCmdRequest::initV3WithApi("s", nlohmann::json::object()));
        const auto events = reportedEvents();
        ASSERT_EQ(events.size(), before + (c.reported ? 1 : 0)) << c.name;
        if (c.reported) {
            EXPECT_EQ(events.back()["m_report_ratio"], c.fail ? c.failureRatio : c.successRatio)
                << c.name;
        }
        const auto decided = logLinesWith("reportJsonCmdStat:");
        ASSERT_FALSE(decided.empty());
        EXPECT_NE(decided.back().find(c.reported ? "isHit:1" : "isHit:0"), std::string::npos)
            << c.name;
    }
}

TEST_F(QANMacHttpStatTest, ReadsRatiosAndTimeOutFromConfiguration) {
    struct Case {
        std::optional<int64_t> timeout;  // none: not configured
        double used;
    };
    // A time-out of zero or less would end every request at once: the default stays.
    const Case cases[] = {{std::nullopt, 30}, {12, 12}, {0, 30}, {-5, 30}};
    config["QAN_MAC_JSON_CMD_REPORT_RATIO_SUCC"] = 3;
    config["QAN_MAC_JSON_CMD_REPORT_RATIO_FAIL"] = 2;
    for (const auto& c : cases) {
        config.erase("QAN_MAC_HTTP_DEF_TIMEOUT");
        if (c.timeout) config["QAN_MAC_HTTP_DEF_TIMEOUT"] = *c.timeout;
        resetClient();
        EXPECT_EQ(client().defaultTimeout(), c.used) << c.timeout.value_or(0);
        EXPECT_EQ(client().successReportRatio(), 3);
        EXPECT_EQ(client().failureReportRatio(), 2);
    }
    EXPECT_THAT(logLinesWith("Init report ratio: success=3, failure=2"), SizeIs(std::size(cases)));
}

TEST_F(QANMacHttpStatTest, EventDescribesTheCommandAndItsConnection) {
    backend.setReply("/v3/list", {.body = R"({"items":[]})"});
    auto request = QANMacJsonCmdRequest::initV3WithApi("list", std::nullopt);  // goes out as GET
    request->bizCmd = "open_store";
    request->bizStat = nlohmann::json{{"from", "menu"}};
    request->timeout = 15;
    ASSERT_TRUE(send(request).response);
    ASSERT_THAT(reportedEvents(), SizeIs(1));
    const nlohmann::json event = reportedEvents().front();
    EXPECT_EQ(event["m_err_code"], 0);
    EXPECT_FALSE(event.contains("m_err_msg"));
    EXPECT_EQ(event["m_cmd"], "open_store");
    EXPECT_EQ(event["m_url"], backend.baseUrl() + "/v3/list");
    EXPECT_EQ(event["m_api"], "list");
    EXPECT_EQ(event["m_biz_version"], "v3");
    EXPECT_FALSE(event.contains("m_scene"));
    EXPECT_EQ(event["m_biz_extra"], (nlohmann::json{{"from", "menu"}}));
    EXPECT_TRUE(event["m_cost_time"].is_number_float());
    EXPECT_EQ(event["m_timeout"], 15000);
    EXPECT_EQ(event["m_method"], "POST");  // a command always says POST
    EXPECT_EQ(event["m_protocol_ver"], "V3");
    EXPECT_EQ(event["m_protocol"], "http");
    EXPECT_EQ(event["m_host"], "127.0.0.1");
    EXPECT_EQ(event["m_port"], backend.port());
    EXPECT_EQ(event["m_http_status"], 200);
    EXPECT_EQ(event["m_remote_addr"], "127.0.0.1");
    EXPECT_EQ(event["m_net_proto"], "http/1.1");
    EXPECT_EQ(event["m_use_proxy"], false);
    EXPECT_EQ(event["m_ssl_cost"], -1);  // plain http has no secure connection
    EXPECT_EQ(event["m_req_body_bytes"], 0);
    EXPECT_EQ(event["m_rsp_body_bytes"], 12);
    EXPECT_GT(event["m_req_header_bytes"].get<int64_t>(), 0);
    EXPECT_EQ(event["m_total_recv_bytes"].get<int64_t>(),
              event["m_rsp_header_bytes"].get<int64_t>() + 12);
    for (const char* key : {"m_dns_cost", "m_tcp_cost", "m_req_cost", "m_wait_rsp_cost",
                            "m_rsp_cost", "m_dns_start_time", "m_rsp_end_time"}) {
        EXPECT_TRUE(event[key].is_number_integer()) << key;
    }
    EXPECT_EQ(event["m_report_ratio"], 10);
}

TEST_F(QANMacHttpStatTest, HeaderBytesLeaveTheBodyOut) {
    struct Case {
        const char* name;
        size_t bodySize;  // small bodies go out with the headers, large ones after them
    };
    const Case cases[] = {{"inline body", 100}, {"streamed body", 200 * 1024}};
    for (const auto& c : cases) {
        backend.clearRequests();
        auto request = QANMacJsonCmdRequest::initV3WithApi(
            "big", nlohmann::json{{"pad", std::string(c.bodySize, 'p')}});
        ASSERT_TRUE(send(request).response) << c.name;
        const nlohmann::json event = reportedEvents().back();
        EXPECT_EQ(event["m_req_body_bytes"], static_cast<int64_t>(c.bodySize + 10)) << c.name;
        // What arrived before the body: the request line, the fields, the empty line.
        const auto seen = backend.requests().front();
        int64_t sentHeader = static_cast<int64_t>(seen.method.size() + 1 + seen.target.size() +
                                                  std::string(" HTTP/1.1\r\n").size() + 2);
        for (const auto& [name, value] : seen.headers) {
            sentHeader += static_cast<int64_t>(name.size() + 2 + value.size() + 2);
        }
        EXPECT_EQ(event["m_req_header_bytes"], sentHeader) << c.name;
    }
}

TEST_F(QANMacHttpStatTest, ExtrasOverrideAllButTheRatio) {
    struct Case {
        const char* name;
        QANMacHttp::DictionaryBlock block;
        int64_t code;
        std::string logged;
    };
    const Case cases[] = {
        {"overrides",
         [] {
             return nlohmann::json{{"m_err_code", 99}, {"m_report_ratio", 0}, {"uid", "u"}};
         },
         99, ""},
        {"not a dictionary", [] { return nlohmann::json::array({1}); }, 0, ""},
        {"throws", []() -> std::optional<nlohmann::json> { throw std::runtime_error("boom"); }, 0,
         "customReportParamsBlock exception: boom"},
    };
    for (const auto& c : cases) {
        client().setCustomReportParamsBlock(c.block);
        send(QANMacJsonCmdRequest::initV3WithApi("x", nlohmann::json::object()));
        ASSERT_FALSE(reportedEvents().empty()) << c.name;
        const nlohmann::json event = reportedEvents().back();
        EXPECT_EQ(event["m_err_code"], c.code) << c.name;
        EXPECT_EQ(event["m_report_ratio"], 10) << c.name;
        if (!c.logged.empty()) {
            EXPECT_THAT(logLinesWith(c.logged), SizeIs(1)) << c.name;
        }
    }
}

TEST_F(QANMacHttpStatTest, FailureFieldsAndPortDefaults) {
    auto request = QANMacJsonCmdRequest::initV2WithApi("x", "sc", std::nullopt);
    QANMacHttpTaskInfo https{1, "https://acc.example/v2/x?scene=sc", std::nullopt};
    QANMacHttpTaskInfo http{2, "http://acc.example/v2/x?scene=sc", 404};
    client().reportJsonCmdStat(request, nullptr, QANError{"", 7, ""}, https);
    client().reportJsonCmdStat(request, nullptr, QANError{"d", 8, "m"}, http);
    // Neither a response nor an error: nothing to report.
    client().reportJsonCmdStat(request, nullptr, std::nullopt, http);
    client().reportJsonCmdStat(nullptr, nullptr, QANError{"d", 8, "m"}, http);
    const auto events = reportedEvents();
    ASSERT_THAT(events, SizeIs(2));
    EXPECT_EQ(events[0]["m_err_msg"], "unknown");
    EXPECT_EQ(events[0]["m_err_domain"], "unknown");
    EXPECT_EQ(events[0]["m_port"], 443);
    EXPECT_EQ(events[0]["m_protocol"], "https");
    EXPECT_EQ(events[0]["m_scene"], "sc");
    EXPECT_EQ(events[0]["m_protocol_ver"], "V2");
    EXPECT_FALSE(events[0].contains("m_http_status"));
    EXPECT_EQ(events[1]["m_port"], 80);
    EXPECT_EQ(events[1]["m_http_status"], 404);
    EXPECT_EQ(events[1]["m_err_msg"], "m");
    EXPECT_THAT(logLinesWith("No detailed network metrics available"), SizeIs(2));
}

QANMacHttpTransactionMetrics transaction(std::optional<double> fetchStart, double base,
                                         const std::string& address) {
    QANMacHttpTransactionMetrics t;
    t.fetchStart = fetchStart;
    t.domainLookupStart = base + 0;
    t.domainLookupEnd = base + 2.9;
    t.connectStart = base + 3;
    t.connectEnd = base + 10;
    t.requestStart = base + 10.5;
    t.requestEnd = base + 11;
    t.responseStart = base + 20.99;
    t.responseEnd = base + 25;
    t.remoteAddress = address;
    t.networkProtocolName = "h2";
    t.requestHeaderBytes = 100;
    t.requestBodyBytes = 20;
    t.responseHeaderBytes = 50;
    t.responseBodyBytes = 7;
    return t;
}

TEST(NetworkMetrics, FollowTheTransactions) {
    struct Case {
        const char* name;
        std::vector<QANMacHttpTransactionMetrics> transactions;
        nlohmann::json expected;  // a subset of the measurements
        std::vector<std::string> absent;
        bool complete;
    };
    auto unknownEnds = transaction(1000.0, 1000.0, "10.0.0.5");
    unknownEnds.responseEnd.reset();
    unknownEnds.domainLookupStart.reset();
    const Case cases[] = {
        {"one transaction",
         {transaction(1000.0, 1000.0, "10.0.0.1")},
         {{"remote_address", "10.0.0.1"},
          {"network_protocol", "h2"},
          {"dns_cost", 2},
          {"tcp_cost", 7},
          {"ssl_cost", -1},
          {"request_cost", 0},
          {"wait_rsp_cost", 9},
          {"response_cost", 4},
          {"dns_end_time", 2},
          {"ssl_start_time", -1},
          {"response_start_time", 20},
          {"total_sent_bytes", 120},
          {"total_received_bytes", 57},
          {"reuse_conn", false},
          {"use_proxy", false}},
         {},
         true},
        {"redirect: the last transaction wins",
         {transaction(1000.0, 1000.0, "10.0.0.1"), transaction(1030.0, 1030.0, "10.0.0.2")},
         {{"remote_address", "10.0.0.2"}, {"response_end_time", 25}},
         {},
         true},
        {"no fetch start: costs kept, no relative times, later ones not looked at",
         {transaction(std::nullopt, 1000.0, "10.0.0.3"), transaction(1030.0, 1030.0, "10.0.0.4")},
         {{"remote_address", "10.0.0.3"}, {"tcp_cost", 7}},
         {"dns_start_time", "response_end_time"},
         false},
        {"unknown ends are -1",
         {unknownEnds},
         {{"dns_cost", -1},
          {"response_cost", -1},
          {"dns_start_time", -1},
          {"response_end_time", -1},
          {"tcp_cost", 7}},
         {},
         true},
    };
    for (const auto& c : cases) {
        nlohmann::json measured = nlohmann::json::object();
        EXPECT_EQ(qanmac_http::applyNetworkMetrics(measured, QANMacHttpTaskMetrics{c.transactions}),
                  c.complete)
            << c.name;
        for (const auto& [key, value] : c.expected.items()) {
            EXPECT_EQ(measured[key], value) << c.name << " " << key;
        }
        for (const auto& key : c.absent) {
            EXPECT_FALSE(measured.contains(key)) << c.name << " " << key;
        }
    }
}

TEST_F(QANMacHttpStatTest, MeasurementsNeedACommandInFlight) {
    client().collectNetworkMetrics(QANMacHttpTaskMetrics{{transaction(1.0, 1.0, "x")}}, 4242);
    EXPECT_THAT(logLinesWith("[Task:4242] No request found in requestMap"), SizeIs(1));
}

}  // namespace
}  // namespace qanmac_http_test
