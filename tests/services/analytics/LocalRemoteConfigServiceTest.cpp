/*
 * Checks where remote config values come from and what survives when a fetch goes wrong. A fetch
 * reads a JSON object from the configured source, makes its values active and keeps them in a file
 * in the user folder. A service reads that file when it is constructed, so tests make a second
 * service on the same folder to see what was kept. Lookups try the active values first and then
 * the defaults.
 */
#include "services/analytics/LocalRemoteConfigService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/net/Http.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestWorld.h"

using namespace testing_support;
using services::AnalyticsConfig;
using services::FetchResult;
using services::LocalRemoteConfigService;
using services::TaskState;

namespace {
// Small enough for the size cap, deep enough to overflow the stack of a recursive walk.
std::string DeepDocument() {
    // The brackets are balanced, so this is valid JSON and can be refused only for its depth. The
    // img key lets a test see whether any of it was taken.
    return "{\"img\": \"deep\", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
}

// http is declared last and so destroyed first, while the server and the world still exist.
class RemoteConfigServiceTest : public ::testing::Test {
protected:
    TestWorld world;
    LocalHttpServer server;
    engine::Http http{2};

    // Configs of one test differ in their source but share the user folder, so each service starts
    // from what an earlier one kept. The timeout of 0.5 seconds makes a reply delayed by 3 seconds
    // fail quickly.
    AnalyticsConfig Config(const std::string& source) {
        AnalyticsConfig c;
        c.userDir = world.userDir();
        c.remoteConfigSource = source;
        c.fetchTimeoutSeconds = 0.5;
        return c;
    }
    // Runs frames until the callback has answered. Without an answer the EXPECT has already
    // failed, and the default result only lets the caller carry on.
    FetchResult Fetch(LocalRemoteConfigService& s) {
        std::optional<FetchResult> got;
        s.FetchAndActivateAsync([&](const FetchResult& r) {
            EXPECT_TRUE(engine::MainThread::IsMainThread());
            got = r;
        });
        EXPECT_TRUE(PumpUntil(world, [&] { return got.has_value(); }));
        return got.value_or(FetchResult{});
    }
};
}  // namespace

TEST_F(RemoteConfigServiceTest, FetchedValuesWinOverDefaultsAndOutliveTheRun) {
    server.Route("/remote.json", HttpReply{.body = R"({"img": "https://cdn.example/promo.png",
                                                      "AdSettings": {"TimeNoAds": 30}, "flag": true})",
                                           .contentType = "application/json"});
    AnalyticsConfig c = Config(server.Url("/remote.json"));
    {
        LocalRemoteConfigService service(c, &http);
        bool defaultsSet = false;
        // The defaults can be read as soon as the call returns, but the completion callback has to
        // wait for the next frame.
        service.SetDefaultsAsync({{"img", "DEFAULT"}, {"link", "DEFAULT"}}, [&] { defaultsSet = true; });
        EXPECT_EQ(service.GetString("img"), "DEFAULT");
        EXPECT_EQ(service.GetString("unknown"), "");
        world.Frame();
        EXPECT_TRUE(defaultsSet);

        EXPECT_EQ(Fetch(service).state, TaskState::Completed);
        EXPECT_EQ(service.GetString("img"), "https://cdn.example/promo.png");
        EXPECT_EQ(service.GetString("link"), "DEFAULT") << "keys the source lacks keep their defaults";
        // Values that are not strings come back as compact JSON text: the space after the colon in
        // the source is gone, and the flag reads as "true".
        EXPECT_EQ(service.GetString("AdSettings"), R"({"TimeNoAds":30})");
        EXPECT_EQ(service.GetString("flag"), "true");
    }
    // An offline start: the source is gone, the last activated values are still there.
    server.Stop();
    LocalRemoteConfigService offline(c, &http);
    // Read before any fetch, so the value can only come from the file the first service kept.
    EXPECT_EQ(offline.GetString("img"), "https://cdn.example/promo.png");
    EXPECT_EQ(Fetch(offline).state, TaskState::Faulted);
    EXPECT_EQ(offline.GetString("img"), "https://cdn.example/promo.png") << "a failed fetch keeps what was active";
}

TEST_F(RemoteConfigServiceTest, BadSourcesFaultAndLeaveTheActiveValues) {
    server.Route("/good.json", HttpReply{.body = R"({"img": "kept"})"});
    // The body is a good document on purpose, so that only the status 500 can cause the refusal.
    server.Route("/error.json", HttpReply{.status = 500, .body = R"({"img": "from an error page"})"});
    server.Route("/array.json", HttpReply{.body = R"(["img", "x"])"});
    server.Route("/broken.json", HttpReply{.body = R"({"img": )"});
    server.Route("/slow.json", HttpReply{.body = R"({"img": "late"})", .delayMs = 3000});
    // 2u << 20 is 2,097,152 characters in one value, so the document is well formed but too large.
    server.Route("/huge.json", HttpReply{.body = "{\"img\": \"" + std::string(2u << 20, 'x') + "\"}"});
    server.Route("/deep.json", HttpReply{.body = DeepDocument()});
    // Fills the kept file that every service in the loop starts from.
    LocalRemoteConfigService seed(Config(server.Url("/good.json")), &http);
    ASSERT_EQ(Fetch(seed).state, TaskState::Completed);

    for (std::string path : {"/missing.json", "/error.json", "/array.json", "/broken.json", "/slow.json", "/huge.json", "/deep.json"}) {
        SCOPED_TRACE(path);
        LocalRemoteConfigService service(Config(server.Url(path)), &http);
        FetchResult r = Fetch(service);
        EXPECT_EQ(r.state, TaskState::Faulted);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(service.GetString("img"), "kept");
    }
    // Makes no fetch of its own, so it shows what the file holds after all the failures.
    LocalRemoteConfigService reread(Config(server.Url("/good.json")), &http);
    EXPECT_EQ(reread.GetString("img"), "kept") << "a failed fetch must not overwrite the kept file";
}

TEST_F(RemoteConfigServiceTest, CancelledFetchReportsCancelled) {
    server.Route("/slow.json", HttpReply{.body = R"({"img": "late"})", .delayMs = 3000});
    AnalyticsConfig c = Config(server.Url("/slow.json"));
    // Longer than the 3 second reply, while the pump below waits at most 2 seconds. Neither the
    // timeout nor the reply can come in time, so only the cancel can end the fetch.
    c.fetchTimeoutSeconds = 10;
    LocalRemoteConfigService service(c, &http);
    std::optional<FetchResult> got;
    service.FetchAndActivateAsync([&](const FetchResult& r) { got = r; });
    service.CancelFetch();
    ASSERT_TRUE(PumpUntil(world, [&] { return got.has_value(); }, std::chrono::seconds(2)));
    EXPECT_EQ(got->state, TaskState::Cancelled);
    EXPECT_EQ(service.GetString("img"), "");
}

TEST_F(RemoteConfigServiceTest, DefaultSourceIsTheBundledFileAndKeptValuesMayBeDamaged) {
    std::filesystem::create_directories(world.userDir() + "/analytics");
    { std::ofstream(world.userDir() + "/analytics/remote_config.json") << "{ half a file"; }
    AnalyticsConfig c = Config("");
    engine::LogCapture log;
    LocalRemoteConfigService service(c, &http);
    // A damaged file counts as no kept values and does not stop the service from being made.
    EXPECT_TRUE(service.activeValues().empty());
    EXPECT_TRUE(log.Contains("ignoring the kept values"));
    EXPECT_EQ(Fetch(service).state, TaskState::Completed);
    EXPECT_FALSE(service.activeValues().empty());
    // The second service has not fetched, so equal values mean that the fetch replaced the damaged
    // file with a good one.
    EXPECT_EQ(service.activeValues(), LocalRemoteConfigService(c, &http).activeValues());
}

TEST_F(RemoteConfigServiceTest, KeptValuesNestedTooDeepAreRefusedOnceAndTheDefaultsStay) {
    std::filesystem::create_directories(world.userDir() + "/analytics");
    { std::ofstream(world.userDir() + "/analytics/remote_config.json") << DeepDocument(); }
    engine::LogCapture log;
    LocalRemoteConfigService service(Config(""), &http);
    service.SetDefaultsAsync({{"img", "DEFAULT"}});
    EXPECT_EQ(service.GetString("img"), "DEFAULT");
    int said = 0;
    // Each comparison adds 0 or 1, so said is the number of log lines with this message. It must
    // be exactly 1, even after the defaults are set and a value is read.
    for (const auto& line : log.lines()) said += line.second.find("nested more than 64 levels") != std::string::npos;
    EXPECT_EQ(said, 1);
}
