/*
 * Checks how analytics events are written, uploaded and configured, using the test world's user
 * folder and a local HTTP server. LogEvent appends an event to a log file, one JSON object a line.
 * With a collector URL set, events also wait in an outbox file until an upload succeeds, and a
 * service made later with the same folder takes up what is left there. The tests read these files
 * back, count the server's requests and search captured log text. Checks and uploads answer while
 * the world runs frames, so tests pump until a condition holds before they assert.
 */
#include "services/analytics/LocalAnalyticsService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/net/Http.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestWorld.h"

using namespace testing_support;
using services::AnalyticsConfig;
using services::DependencyStatus;
using services::LocalAnalyticsService;
using services::Parameter;
using nlohmann::json;

namespace {
// A damaged line makes json::parse throw and so fails the test instead of being skipped. A file
// that cannot be opened reads as no events, so a size of 0 does not prove that the file exists.
std::vector<json> ReadEvents(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// Members are destroyed in reverse order, so http goes before world. The services are locals of
// the test bodies and are gone before http, whose address they were given.
class AnalyticsServiceTest : public ::testing::Test {
protected:
    TestWorld world;
    engine::Http http{2};

    // Returns a new config on each call, so a test can change one without touching another. All
    // configs of one test share the same user folder, and with it the same event log and outbox.
    AnalyticsConfig Config() {
        AnalyticsConfig c;
        c.userDir = world.userDir();
        return c;
    }
    // Starts the check and runs frames until its callback has answered. If no answer comes, the
    // result stays empty, which equals no status, so the caller's comparison fails as well.
    std::optional<DependencyStatus> Check(LocalAnalyticsService& s) {
        std::optional<DependencyStatus> got;
        s.CheckAndFixDependenciesAsync([&](DependencyStatus st) {
            EXPECT_TRUE(engine::MainThread::IsMainThread());
            got = st;
        });
        EXPECT_TRUE(PumpUntil(world, [&] { return got.has_value(); }));
        return got;
    }
};
}  // namespace

TEST_F(AnalyticsServiceTest, DependencyCheckNamesWhyTheServiceIsUnusable) {
    AnalyticsConfig ok = Config();
    AnalyticsConfig off = Config();
    off.enabled = false;
    // The stream on the next line is a temporary, so the file is written and closed before a
    // service looks at the folder.
    TempDir blocked;  // "analytics" is a plain file here, so the log folder cannot be made
    { std::ofstream(blocked / "analytics") << "in the way"; }
    AnalyticsConfig unwritable = Config();
    unwritable.userDir = blocked.path();

    struct Case { const char* what; AnalyticsConfig config; DependencyStatus status; const char* name; };
    for (const Case& c : {Case{"usable", ok, DependencyStatus::Available, "Available"},
                          Case{"switched off", off, DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
                          Case{"log not writable", unwritable, DependencyStatus::UnavailableLogNotWritable,
                               "UnavailableLogNotWritable"}}) {
        SCOPED_TRACE(c.what);
        LocalAnalyticsService service(c.config, &http);
        EXPECT_EQ(Check(service), c.status);
        EXPECT_EQ(services::DependencyStatusName(c.status), c.name);
    }
}

TEST_F(AnalyticsServiceTest, EachEventIsOneJsonLineWithTypedParameters) {
    LocalAnalyticsService service(Config(), &http);
    // Moves the clock away from its start, so that a time field stuck at zero would not pass the
    // comparison below.
    world.Seconds(1.5);
    service.LogEvent("app_open");
    service.LogEvent("button_tap", "button_name", "play_btn");
    // The C++ type of each value picks the type written to the line: 7 becomes "int" and 12.0
    // becomes "double".
    std::vector<Parameter> typed{{"minigame_name", "puzzle"}, {"bones", 7}, {"time_until_leave", 12.0}};
    service.LogEvent("minigame_leave", typed);

    auto events = ReadEvents(service.config().EventLogPath());
    ASSERT_EQ(events.size(), 3u);
    for (const json& e : events) {
        // The json type keeps object keys sorted, so the expected list is alphabetical and says
        // nothing about the order in the file. That order is checked on the raw text at the end.
        std::vector<std::string> keys;
        for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
        // Nothing beyond the event itself: no device, user or location fields.
        EXPECT_EQ(keys, (std::vector<std::string>{"name", "params", "time"}));
        // No frame runs between logging and this line, so the clock still shows the time at which
        // the events were logged.
        EXPECT_NEAR(e["time"].get<double>(), engine::Time::realtimeSinceStartupAsDouble(), 1e-9);
    }
    EXPECT_EQ(events[0]["name"], "app_open");
    // An event without parameters still has the field, as an empty array, so a reader need not
    // test for it.
    EXPECT_EQ(events[0]["params"], json::array());
    EXPECT_EQ(events[1]["params"], json::parse(R"([{"name":"button_name","type":"string","value":"play_btn"}])"));
    EXPECT_EQ(events[2]["params"], json::parse(R"([{"name":"minigame_name","type":"string","value":"puzzle"},
                                                   {"name":"bones","type":"int","value":7},
                                                   {"name":"time_until_leave","type":"double","value":12.0}])"));
    // The json comparison treats 12 and 12.0 as equal, so the check above would also accept an
    // integer. This one fails unless the line holds a floating point number such as 12.0.
    EXPECT_TRUE(events[2]["params"][2]["value"].is_number_float());

    // Parameters keep their order on the line as written.
    std::ifstream in(service.config().EventLogPath());
    std::string first;
    std::getline(in, first);
    EXPECT_LT(first.find("\"time\""), first.find("\"name\""));
    EXPECT_LT(first.find("\"name\""), first.find("\"params\""));
}

TEST_F(AnalyticsServiceTest, EventsBreakingTheLimitsAreDroppedWholeWithAWarning) {
    const std::string name40(40, 'a');
    // This text must be kept although it has more than 100 bytes, which shows that the limit
    // counts characters: 98 of one byte and 2 of two bytes.
    const std::string text100 = std::string(98, 'x') + "\xC3\xA9\xC3\xA9";  // 100 characters, 102 bytes
    // Holds p0 to p24, exactly the 25 allowed; the copy below gets p25 as its 26th and must be
    // refused.
    std::vector<Parameter> max25;
    for (int i = 0; i < 25; ++i) max25.emplace_back("p" + std::to_string(i), i);
    std::vector<Parameter> over25 = max25;
    over25.emplace_back("p25", 25);

    struct Case { std::string name; std::vector<Parameter> params; bool kept; };
    // Limits are tried from both sides: a name of 40 characters is kept and one of 41 dropped, and
    // likewise for texts of 100 and 101 characters. The last case has one good and one bad
    // parameter, and the good one must not be saved on its own.
    std::vector<Case> cases{
        {name40, {}, true},
        {"_private_ok", {}, true},
        {"ev", {{name40, "v"}}, true},
        {"ev", {{"text", text100}}, true},
        {"ev", max25, true},
        {"", {}, false},
        {name40 + "a", {}, false},
        {"1st_event", {}, false},
        {"minigame-play", {}, false},
        {"caf\xC3\xA9", {}, false},
        {"ev", {{"", "v"}}, false},
        {"ev", {{"9lives", "v"}}, false},
        {"ev", {{"has space", "v"}}, false},
        {"ev", {{"text", text100 + "x"}}, false},
        {"ev", {{"text", "\xFF\xFE broken"}}, false},
        {"ev", {{"ratio", std::nan("")}}, false},
        {"ev", {{"ratio", INFINITY}}, false},
        {"ev", over25, false},
        {"ev", {{"good", "v"}, {"bad-name", "v"}}, false},
    };
    // One service and one log file serve all the cases, so expected is a running total: it climbs
    // to 5 over the kept cases and must then stay at 5 through the dropped ones.
    LocalAnalyticsService service(Config(), &http);
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + std::to_string(c.params.size()) + " parameters");
        // Made anew for each case, so that a warning about an earlier event cannot count for this
        // one.
        engine::LogCapture log;
        service.LogEvent(c.name, c.params);
        expected += c.kept ? 1 : 0;
        EXPECT_EQ(ReadEvents(service.config().EventLogPath()).size(), static_cast<std::size_t>(expected));
        EXPECT_EQ(log.Contains("analytics: event dropped"), !c.kept);
    }
}

TEST_F(AnalyticsServiceTest, SwitchedOffServiceWritesNothing) {
    AnalyticsConfig off = Config();
    off.enabled = false;
    LocalAnalyticsService service(off, &http);
    service.LogEvent("button_tap", "button_name", "play_btn");
    // Asks for the file itself, since a file that was created but left empty would also be
    // something written.
    EXPECT_FALSE(std::filesystem::exists(off.EventLogPath()));
}

TEST_F(AnalyticsServiceTest, BatchesGoToTheCollectorAndFailedOnesWaitForTheNextStart) {
    LocalHttpServer server;
    int status = 503;
    // Guards status, which the server's handler reads while the test changes it later.
    std::mutex m;
    server.Route("/collect", LocalHttpServer::Handler([&](const ReceivedRequest&) {
        std::lock_guard lock(m);
        return HttpReply{.status = status};
    }));
    AnalyticsConfig c = Config();
    c.collectorUrl = server.Url("/collect?key=secret-token");
    // The first event alone must send nothing and the second fills the batch. Three tries with
    // pauses of 0.05 seconds keep the failing part short.
    c.uploadBatchSize = 2;
    c.uploadMaxAttempts = 3;
    c.uploadRetrySeconds = 0.05;

    {
        // The scope ends the first service before the second is made, so the second can know of
        // the events only from the outbox file, as after a real restart.
        engine::LogCapture log;
        LocalAnalyticsService service(c, &http);
        service.LogEvent("first");
        EXPECT_EQ(server.RequestCount("/collect"), 0);
        service.LogEvent("second", "k", "v");
        // Both conditions are needed: the server can have counted the third request before the
        // service has dealt with its reply.
        ASSERT_TRUE(PumpUntil(world, [&] { return server.RequestCount("/collect") == 3 && !service.uploading(); }));
        // Twice the retry pause of 50 milliseconds, so that a fourth try would have time to show
        // up.
        PumpFor(world, std::chrono::milliseconds(100));
        EXPECT_EQ(server.RequestCount("/collect"), 3) << "no more tries than allowed";
        EXPECT_EQ(service.unsentCount(), 2);
        EXPECT_FALSE(log.Contains("secret-token")) << "the collector's key must stay out of the log";
        EXPECT_TRUE(log.Contains("try 3 of 3"));
    }
    auto tries = server.requests();
    // Kept for the comparison after the restart, where the body sent must hold the same events.
    json batch = json::parse(tries.front().body);
    ASSERT_EQ(batch["events"].size(), 2u);
    EXPECT_EQ(batch["events"][0]["name"], "first");
    EXPECT_EQ(batch["events"][1]["params"][0]["value"], "v");
    EXPECT_EQ(tries.front().headers["content-type"], "application/json");

    // Next start: the collector is back and the kept batch goes out once the service is usable.
    {
        std::lock_guard lock(m);
        status = 200;
    }
    LocalAnalyticsService restarted(c, &http);
    // The outbox is read while the service is constructed, so the count is right before any check
    // or frame.
    EXPECT_EQ(restarted.unsentCount(), 2);
    EXPECT_EQ(Check(restarted), DependencyStatus::Available);
    ASSERT_TRUE(PumpUntil(world, [&] { return server.RequestCount("/collect") == 4 && !restarted.uploading(); }));
    EXPECT_EQ(restarted.unsentCount(), 0);
    EXPECT_EQ(json::parse(server.requests().back().body), batch);
    // A delivered batch leaves the outbox, but the event log is a separate record that uploads do
    // not shorten.
    EXPECT_EQ(ReadEvents(c.OutboxPath()).size(), 0u);
    EXPECT_EQ(ReadEvents(c.EventLogPath()).size(), 2u) << "the local log keeps every event";
}

TEST_F(AnalyticsServiceTest, ABatchThatDoesNotFillGoesOutAfterTheDelay) {
    LocalHttpServer server;
    server.Route("/collect", HttpReply{.status = 200});
    AnalyticsConfig c = Config();
    c.collectorUrl = server.Url("/collect");
    // One event cannot fill a batch of 20, so only the delay can send it.
    c.uploadBatchSize = 20;
    c.uploadDelaySeconds = 2;  // the headless clock's real time: 120 frames
    LocalAnalyticsService service(c, &http);
    service.LogEvent("lonely_event");
    // Stops just short of the 2 seconds; the further 0.2 brings the total to 2.1 and passes the
    // delay.
    world.Seconds(1.9);
    EXPECT_EQ(server.RequestCount("/collect"), 0);
    world.Seconds(0.2);
    // The request itself takes real time on top of the simulated delay, so wait for the reply to
    // be handled.
    ASSERT_TRUE(PumpUntil(world, [&] { return service.unsentCount() == 0; }));
    ASSERT_EQ(server.RequestCount("/collect"), 1);
    EXPECT_EQ(json::parse(server.requests()[0].body)["events"][0]["name"], "lonely_event");
}

TEST(AnalyticsConfigFile, ReadsTheShippedSettingsAndSurvivesABrokenFile) {
    TestWorld world;
    // Announced before the broken file is loaded, because the load logs this error.
    world.ExpectError("is not a JSON object");
    AnalyticsConfig shipped = AnalyticsConfig::LoadDefault();
    EXPECT_TRUE(shipped.enabled);
    EXPECT_TRUE(shipped.collectorUrl.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(shipped.RemoteSource().rfind("file://", 0), 0u);

    // The text written below lacks its closing brace. Nothing in it may be used, not even the
    // readable "enabled": false at its front.
    TempDir dir;
    { std::ofstream(dir / "analytics.json") << R"({"enabled": false, "fetchTimeoutSeconds": 2.5, "uploadBatchSize": -4)"; }
    engine::LogCapture log;
    AnalyticsConfig broken = AnalyticsConfig::Load(dir / "analytics.json");
    EXPECT_TRUE(broken.enabled) << "a broken file gives the defaults";
    EXPECT_TRUE(log.Contains("analytics.json"));

    // The same text with its brace closed. The good settings are now taken and only the count of
    // -4 falls back, so one bad value does not spoil the others.
    AnalyticsConfig parsed = AnalyticsConfig::FromJson(R"({"enabled": false, "fetchTimeoutSeconds": 2.5, "uploadBatchSize": -4})");
    EXPECT_FALSE(parsed.enabled);
    EXPECT_DOUBLE_EQ(parsed.fetchTimeoutSeconds, 2.5);
    EXPECT_EQ(parsed.uploadBatchSize, 20) << "a nonsensical count keeps its default";
}

namespace {
// Builds an outbox line by hand: EventLine(2) gives an event named e2 with one string parameter,
// k0, of value v. The text goes in unescaped, so it must hold no quotes or backslashes.
std::string EventLine(int i, const std::string& text = "v", int parameters = 1) {
    std::string line = R"({"time":1.5,"name":"e)" + std::to_string(i) + R"(","params":[)";
    for (int p = 0; p < parameters; ++p)
        line += (p ? "," : "") + std::string(R"({"name":"k)") + std::to_string(p) + R"(","type":"string","value":")" +
                text + "\"}";
    return line + "]}";
}
}  // namespace

TEST_F(AnalyticsServiceTest, LinesThatAreNoEventLeaveTheOutboxSoUploadsGoOn) {
    LocalHttpServer server;
    // A strict collector: one bad event and the whole body is refused.
    server.Route("/collect", LocalHttpServer::Handler([](const ReceivedRequest& r) {
        // With exceptions turned off, a bad body gives a discarded value. The is_object test must
        // come first, since looking up a key in anything but an object or null throws.
        json body = json::parse(r.body, nullptr, false);
        if (!body.is_object() || !body["events"].is_array()) return HttpReply{.status = 400};
        for (const auto& e : body["events"])
            if (!e.is_object() || !e["name"].is_string()) return HttpReply{.status = 400};
        return HttpReply{.status = 200};
    }));
    AnalyticsConfig c = Config();
    c.collectorUrl = server.Url("/collect");
    c.uploadBatchSize = 10;
    std::filesystem::create_directories(c.AnalyticsDir());
    {
        // Seven lines, two of them good. The other five are a torn line, an array, an event name
        // starting with a digit, an "int" holding text, and 5000 brackets that never close.
        std::ofstream out(c.OutboxPath());
        out << EventLine(1) << "\n{\"time\":1,\"name\":\"torn\n" << EventLine(2) << "\n[1,2]\n"
            << R"({"time":1,"name":"9lives","params":[]})" << "\n"
            << R"({"time":1,"name":"e","params":[{"name":"k","type":"int","value":"x"}]})" << "\n"
            << "{\"time\":1,\"name\":\"deep\",\"params\":" << std::string(5000, '[') << "\n";
    }
    engine::LogCapture log;
    LocalAnalyticsService service(c, &http);
    // The bad lines are already gone after construction, before anything is sent.
    EXPECT_EQ(service.unsentCount(), 2);
    EXPECT_TRUE(log.Contains("dropped 5 line(s)"));
    EXPECT_EQ(Check(service), DependencyStatus::Available);
    ASSERT_TRUE(PumpUntil(world, [&] { return server.RequestCount("/collect") == 1 && !service.uploading(); }));
    EXPECT_EQ(service.unsentCount(), 0);
    json sent = json::parse(server.requests()[0].body);
    ASSERT_EQ(sent["events"].size(), 2u);
    // The survivors keep their order, so e2 comes second although a torn line stood between the
    // two.
    EXPECT_EQ(sent["events"][1]["name"], "e2");
}

TEST_F(AnalyticsServiceTest, UploadsAreSplitBySizeAndTheOutboxKeepsTheNewestUpToItsCap) {
    LocalHttpServer server;
    server.Route("/collect", HttpReply{.status = 200});
    AnalyticsConfig c = Config();
    c.collectorUrl = server.Url("/collect");
    c.uploadBatchSize = 1000;
    std::filesystem::create_directories(c.AnalyticsDir());
    const std::size_t total = AnalyticsConfig::kMaxOutboxEvents + 600;
    {
        std::ofstream out(c.OutboxPath());
        // Three texts of 100 characters make each event longer than 300 bytes, so 1000 of them
        // come to more than 300,000 bytes.
        for (std::size_t i = 0; i < total; ++i) out << EventLine(int(i), std::string(100, 'x'), 3) << "\n";
    }
    engine::LogCapture log;
    LocalAnalyticsService service(c, &http);
    EXPECT_EQ(service.unsentCount(), int(AnalyticsConfig::kMaxOutboxEvents));
    EXPECT_TRUE(log.Contains("dropped the 600 oldest"));
    // Events e0 to e599 are the 600 oldest. Reading the file shows that it was itself rewritten,
    // not just the list in memory.
    EXPECT_EQ(ReadEvents(c.OutboxPath()).front()["name"], "e600");

    EXPECT_EQ(Check(service), DependencyStatus::Available);
    ASSERT_TRUE(PumpUntil(world, [&] { return service.unsentCount() == 0 && !service.uploading(); },
                          std::chrono::seconds(20)));
    // Summed over all requests, so that an event lost or sent twice at a split would change the
    // total.
    std::size_t events = 0;
    for (const auto& r : server.requests()) {
        EXPECT_LE(r.body.size(), AnalyticsConfig::kMaxUploadBytes);
        events += json::parse(r.body)["events"].size();
    }
    EXPECT_EQ(events, AnalyticsConfig::kMaxOutboxEvents);
    // The right side is the number of full batches of 1000. More requests than that mean that
    // batches were cut before reaching their count.
    EXPECT_GT(server.RequestCount("/collect"), int(AnalyticsConfig::kMaxOutboxEvents / 1000)) << "split by size";
}

TEST(AnalyticsConfigFile, SettingsPastTheirBoundsKeepTheirDefaultsWithAWarning) {
    TestWorld world;
    struct Case { const char* json; const char* named; };
    // The last two numbers do not fit a 32-bit int, and the last is the largest unsigned 64-bit
    // value, which would turn into -1 if simply cast to a signed type.
    const Case cases[] = {
        {R"({"uploadDelaySeconds": 1e300})", "uploadDelaySeconds"},
        {R"({"uploadRetrySeconds": 90000})", "uploadRetrySeconds"},
        {R"({"uploadBatchSize": 99999999999})", "uploadBatchSize"},
        {R"({"uploadMaxAttempts": 18446744073709551615})", "uploadMaxAttempts"},
    };
    const AnalyticsConfig defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        engine::LogCapture log;
        AnalyticsConfig parsed = AnalyticsConfig::FromJson(c.json);
        // All four settings are compared in each case, so a refused value must not disturb its
        // neighbours either.
        EXPECT_EQ(parsed.uploadDelaySeconds, defaults.uploadDelaySeconds);
        EXPECT_EQ(parsed.uploadRetrySeconds, defaults.uploadRetrySeconds);
        EXPECT_EQ(parsed.uploadBatchSize, defaults.uploadBatchSize);
        EXPECT_EQ(parsed.uploadMaxAttempts, defaults.uploadMaxAttempts);
        EXPECT_TRUE(log.Contains(c.named));
    }
    // The padded file is valid JSON with "enabled": false, so a result of true shows that it was
    // refused for its size and not for its content.
    TempDir dir;
    { std::ofstream(dir / "analytics.json") << "{\"enabled\": false, \"pad\": \"" << std::string(100000, ' ') << "\"}"; }
    world.ExpectError("larger than");
    EXPECT_TRUE(AnalyticsConfig::Load(dir / "analytics.json").enabled) << "an oversized file gives the defaults";
}
