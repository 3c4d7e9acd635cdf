// Where the login key is kept, with a Secret Service of the test's own on a private bus: the
// place is chosen once and recorded, and a recorded place that fails is an error, never a reason
// to start a second key elsewhere.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FakeSecretService.h"
#include "LoginTestFixture.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/private_session_bus.h"

namespace login_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::optional<std::string> fileText(const fs::path& file) {
    if (!fs::exists(fs::symlink_status(file))) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string hexOf(const LoginKey& key) {
    std::ostringstream text;
    for (uint8_t byte : key) text << std::hex << std::setw(2) << std::setfill('0') << int{byte};
    return text.str();
}

class KeySourceTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        ASSERT_EQ(defaultLoginKeySourceFile(),
                  qan::paths::configHome() / "qandor" / "login" / "key-source");
        ASSERT_EQ(defaultLoginKeyFile(),
                  qan::paths::configHome() / "qandor" / "login" / "record.key");
        bus_.emplace(root_.path());
        ASSERT_TRUE(bus_->ready()) << bus_->error();
    }
    void TearDown() override {
        secrets_.reset();
        bus_.reset();
        LoginTest::TearDown();
    }

    void startSecrets(std::vector<FakeSecretService::Item> items = {}) {
        secrets_.emplace(bus_->address(), std::move(items));
        ASSERT_TRUE(secrets_->ready()) << "the fake Secret Service cannot take its name";
    }
    std::vector<FakeSecretService::Item> secretItems() const {
        return secrets_ ? secrets_->items() : std::vector<FakeSecretService::Item>{};
    }
    // The key as a process started now finds it.
    static std::optional<LoginKey> keyOfNewProcess(std::string* error) {
        return defaultLoginKeyStore()->loadOrCreateKey(error);
    }
    static std::optional<std::string> recorded() { return fileText(defaultLoginKeySourceFile()); }
    static std::optional<std::string> keyFile() { return fileText(defaultLoginKeyFile()); }

    std::optional<qan::testsupport::PrivateSessionBus> bus_;
    std::optional<FakeSecretService> secrets_;
};

enum class Service { None, Answers, Fails };

struct ChoiceCase {
    const char* name;
    Service service;
    bool sessionBus;
    std::optional<std::string> keyFileBefore;
    std::optional<std::string> recordBefore;
    // Expected:
    bool keyMade;
    std::optional<std::string> recordAfter;
    bool inKeyFile;  // else in the Secret Service, when made
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class KeySourceChoice : public KeySourceTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(KeySourceChoice, FirstUseChoosesAndRecordsOnePlace) {
    const ChoiceCase& c = GetParam();
    if (c.service != Service::None) startSecrets();
    if (c.service == Service::Fails) secrets_->setFailing(true);
    if (c.keyFileBefore) {
        fs::create_directories(defaultLoginKeyFile().parent_path());
        std::ofstream(defaultLoginKeyFile(), std::ios::binary) << *c.keyFileBefore;
    }
    if (c.recordBefore) {
        fs::create_directories(defaultLoginKeySourceFile().parent_path());
        std::ofstream(defaultLoginKeySourceFile()) << *c.recordBefore;
    }
    const std::optional<std::string> savedAddress =
        std::getenv("DBUS_SESSION_BUS_ADDRESS")
            ? std::optional<std::string>(std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            : std::nullopt;
    if (!c.sessionBus) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    std::string error;
    const auto key = keyOfNewProcess(&error);
    const auto again = keyOfNewProcess(&error);
    if (savedAddress) ::setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress->c_str(), 1);

    EXPECT_EQ(recorded(), c.recordAfter);
    ASSERT_EQ(key.has_value(), c.keyMade) << error;
    if (!c.keyMade) {
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(keyFile(), c.keyFileBefore) << "no key file may be made instead";
        EXPECT_TRUE(secretItems().empty());
        return;
    }
    EXPECT_EQ(again, key) << "a second process finds the same key";
    EXPECT_EQ(key->size(), kLoginKeyBytes);
    if (c.inKeyFile) {
        EXPECT_EQ(keyFile(), std::string(key->begin(), key->end()));
        EXPECT_TRUE(secretItems().empty()) << "nothing is stored in the Secret Service";
    } else {
        EXPECT_EQ(keyFile(), std::nullopt) << "no key file is made";
        const auto items = secretItems();
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0].secret, hexOf(*key));
        EXPECT_EQ(items[0].attributes.at("purpose"), "login-record-key");
        EXPECT_EQ(items[0].attributes.at("xdg:schema"), "com.velmora.qanmac.login");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySourceChoice,
    ::testing::Values(
        ChoiceCase{"ServiceAnswers", Service::Answers, true, std::nullopt, std::nullopt, true,
                   "secret-service\n", false},
        ChoiceCase{"NoServiceOnTheBus", Service::None, true, std::nullopt, std::nullopt, true,
                   "file\n", true},
        ChoiceCase{"NoSessionBus", Service::Answers, false, std::nullopt, std::nullopt, true,
                   "file\n", true},
        ChoiceCase{"KeyFileFromBeforeTheRecord", Service::Answers, true,
                   std::string(kLoginKeyBytes, 'k'), std::nullopt, true, "file\n", true},
        // A keyring that is there but fails decides nothing: the next try asks it again.
        ChoiceCase{"ServiceFails", Service::Fails, true, std::nullopt, std::nullopt, false,
                   std::nullopt, false},
        ChoiceCase{"DamagedRecord", Service::Answers, true, std::nullopt, std::string("keyring\n"),
                   false, std::string("keyring\n"), false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// How the chosen Secret Service becomes unreachable after a process has cached its key.
enum class Outage { Fails, Leaves };

void PrintTo(Outage outage, std::ostream* os) {
    *os << (outage == Outage::Fails ? "ServiceFails" : "ServiceLeaves");
}

class RecordedSecretService : public KeySourceTest, public ::testing::WithParamInterface<Outage> {};

TEST_P(RecordedSecretService, OutageIsAnErrorAndNeverASecondKey) {
    startSecrets();
    QANMacLogin first(environment(defaultLoginKeyStore()));
    ASSERT_TRUE(first.saveLoginStr(record().dump()));
    ASSERT_EQ(recorded(), "secret-service\n");
    const auto sealed = rawStored();

    if (GetParam() == Outage::Fails) {
        secrets_->setFailing(true);
    } else {
        secrets_->stop();
    }
    // A process started during the outage cannot read or write the login, and keeps it.
    QANMacLogin later(environment(defaultLoginKeyStore()));
    EXPECT_EQ(later.readLoginStr(), std::nullopt);
    EXPECT_EQ(later.getCurLoginInfo(), QANMacLogin::getEmptyLoginInfo());
    EXPECT_FALSE(later.saveLoginStr(record("NV", "AT9", "RT9").dump()));
    EXPECT_EQ(rawStored(), sealed);
    EXPECT_EQ(keyFile(), std::nullopt) << "a failing Secret Service must not start a key file";
    EXPECT_EQ(recorded(), "secret-service\n");
    // The process that had the key goes on.
    EXPECT_EQ(first.getCurLoginInfo(), *QANLoginInfo::fromJson(record()));

    if (GetParam() == Outage::Fails) {
        secrets_->setFailing(false);
    } else {
        startSecrets(secretItems());
    }
    // Once the service is back, the later process reads the first one's login.
    EXPECT_EQ(later.getCurLoginInfo(), *QANLoginInfo::fromJson(record()));
    EXPECT_EQ(secretItems().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Outages, RecordedSecretService,
                         ::testing::Values(Outage::Fails, Outage::Leaves),
                         [](const ::testing::TestParamInfo<Outage>& info) {
                             return ::testing::PrintToString(info.param);
                         });

TEST_F(KeySourceTest, RecordedKeyFileStaysWhenASecretServiceAppears) {
    QANMacLogin first(environment(defaultLoginKeyStore()));
    ASSERT_TRUE(first.saveLoginStr(record().dump()));
    ASSERT_EQ(recorded(), "file\n");

    startSecrets();
    QANMacLogin later(environment(defaultLoginKeyStore()));
    EXPECT_EQ(later.getCurLoginInfo(), *QANLoginInfo::fromJson(record()));
    EXPECT_TRUE(secretItems().empty());
    EXPECT_EQ(recorded(), "file\n");
}

}  // namespace
}  // namespace login_test
