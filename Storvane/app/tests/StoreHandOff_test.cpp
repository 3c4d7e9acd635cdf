#include "StorvaneApp/StoreHandOff.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QANSocketClient/frame_format.h"
#include "StoreTestEnvironment.h"
#include "qan/testsupport/eventually.h"

namespace {

namespace fs = std::filesystem;

class HandOffTest : public ::testing::Test {
  protected:
    std::unique_ptr<StoreHandOff::Server> claim(const fs::path& bundle) {
        StoreHandOff::Claim claimed = StoreHandOff::claimOrHandOff(bundle, LaunchRequest{});
        EXPECT_FALSE(claimed.handedOff);
        EXPECT_TRUE(claimed.server) << claimed.error;
        return std::move(claimed.server);
    }
    void serve(StoreHandOff::Server& server) {
        server.start([this](const StoreHandOff::Message& message, StoreHandOff::Reply reply) {
            std::lock_guard lock(mutex);
            received.push_back(message);
            reply(message.urls.size());
        });
    }
    std::vector<StoreHandOff::Message> messages() {
        std::lock_guard lock(mutex);
        return received;
    }

    storvane::testing::StoreTestEnvironment env;
    fs::path bundle = env.root.path() / "Applications" / "Storvane.app";
    std::mutex mutex;
    std::vector<StoreHandOff::Message> received;
};

TEST_F(HandOffTest, ASecondStartOfTheSameBundleHandsItsURLsOver) {
    auto server = claim(bundle);
    ASSERT_TRUE(server);
    struct stat info {};
    ASSERT_EQ(::stat(server->socketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    serve(*server);

    LaunchRequest request;
    request.urls = {"qan://main/show", "file:///x/a.apk"};
    const StoreHandOff::Claim second = StoreHandOff::claimOrHandOff(bundle, request);
    EXPECT_TRUE(second.handedOff) << second.error;
    EXPECT_EQ(second.handled, 2u);
    EXPECT_FALSE(second.server);
    const StoreHandOff::Claim plain = StoreHandOff::claimOrHandOff(bundle, LaunchRequest{});
    EXPECT_TRUE(plain.handedOff);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].kind, StoreHandOff::Message::Open);
    EXPECT_EQ(messages()[0].urls, request.urls);
    EXPECT_EQ(messages()[1].kind, StoreHandOff::Message::Reopen);

    // Another bundle path is another store.
    auto other = claim(env.root.path() / "Other" / "Storvane.app");
    EXPECT_TRUE(other);
}

TEST_F(HandOffTest, ALeftoverSocketIsTakenOver) {
    const fs::path path = StoreHandOff::socketPathFor(bundle);
    {
        auto server = claim(bundle);
        ASSERT_TRUE(server);
    }
    // The destructor removed it; put a dead socket file back in its place.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
    auto server = claim(bundle);
    EXPECT_TRUE(server) << "a socket nobody answers is replaced";
}

TEST_F(HandOffTest, FramesAreCheckedBeforeAnythingIsDone) {
    auto server = claim(bundle);
    ASSERT_TRUE(server);
    serve(*server);
    const auto connectAndSend = [&](const std::string& bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, server->socketPath().c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char reply[64];
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        ::close(fd);
        return n;
    };
    EXPECT_EQ(connectAndSend(piplet::encodeFrameHeader(StoreHandOff::kMaxFrameBytes + 1)), 0)
        << "an over-long frame is refused unread";
    EXPECT_EQ(connectAndSend(piplet::encodeFrame("{\"kind\":\"open\",\"urls\":[]}")), 0);
    EXPECT_EQ(connectAndSend(piplet::encodeFrame("[1,2]")), 0);
    EXPECT_EQ(connectAndSend(piplet::encodeFrame("{\"kind\":\"reopen\",\"urls\":[7]}")), 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_GT(connectAndSend(piplet::encodeFrame("{\"kind\":\"reopen\",\"urls\":[]}")), 0);
    EXPECT_EQ(messages().size(), 1u);
}

TEST(HandOffMessages, WhatDoesNotFitIsLeftOut) {
    LaunchRequest request;
    for (int i = 0; i < 70; ++i) request.urls.push_back("qan://main/show?i=" + std::to_string(i));
    request.urls.push_back("qan://x/y?" + std::string(StoreHandOff::kMaxURLBytes, 'a'));
    const StoreHandOff::Message message = StoreHandOff::messageFor(request);
    EXPECT_EQ(message.urls.size(), StoreHandOff::kMaxURLs);
    ASSERT_TRUE(StoreHandOff::encode(message));
    EXPECT_EQ(StoreHandOff::decode(*StoreHandOff::encode(message))->urls, message.urls);
    EXPECT_EQ(StoreHandOff::messageFor(LaunchRequest{}).kind, StoreHandOff::Message::Reopen);
}

}  // namespace
