// Messages from the host side reach their receiver by object name on the main-thread queue.
#include "services/host/HostClasses.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/MainThread.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(HostMessages, ReachTheNamedReceiverOnlyAtTheNextDrainAndUnknownCallsAreRefused) {
    testing_support::TestWorld world;
    std::vector<std::string> got;
    // The token is what ends this registration later; the name alone decides which messages arrive
    // here.
    const int token = services::HostMessages::Register("AdsManager", [&](const std::string& method, const std::string& text) {
        EXPECT_TRUE(engine::MainThread::IsMainThread());
        got.push_back(method + ":" + text);
    });
    std::thread worker([] { services::HostMessages::Send("AdsManager", "ANRDetected", "stalled"); });
    // Joining first makes sure the message has been sent, so the empty list below proves that it
    // is waiting and not merely late.
    worker.join();
    services::HostMessages::Send("Elsewhere", "ANRDetected", "nobody listens");
    EXPECT_TRUE(got.empty()) << "nothing runs on the sender's thread";
    world.Frame();
    EXPECT_EQ(got, std::vector<std::string>{"ANRDetected:stalled"});

    services::HostMessages::Unregister(token);
    // With the receiver gone the message is dropped at the drain, and the count stays at 1.
    services::HostMessages::Send("AdsManager", "ANRDetected", "after");
    world.Frame();
    EXPECT_EQ(got.size(), 1u);

    // A refused call returns false. The next two lines try a method that the class does not know
    // and a class that is not known at all.
    EXPECT_FALSE(services::HostClass::CallStatic("SystemControlQRV", "start")) << "'start' before 'create'";
    EXPECT_FALSE(services::HostClass::CallStatic("SystemControlQRV", "reboot"));
    EXPECT_FALSE(services::HostClass::CallStatic("Other", "create"));
}

}  // namespace
