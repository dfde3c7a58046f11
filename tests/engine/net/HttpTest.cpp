/*
 * Runs the HTTP client against a server on this machine and checks what an HttpResponse holds and
 * when its callback runs. Most tests use a fixture whose Fetch sends one request and pumps frames
 * until the answer arrives. Tests about timing call Get themselves and choose between WaitFor,
 * which runs no frames, and PumpUntil, which does. The choice matters because an answer is queued
 * for the main thread and reaches its callback when a frame drains that queue. The last two tests
 * need no server: they check URL redaction and a client whose library cannot be used.
 */
#include "engine/net/Http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestWorld.h"

using namespace testing_support;
using engine::Http;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {
// Waits without running frames, so nothing is delivered meanwhile.
bool WaitFor(const std::function<bool()>& done) {
    // The steady clock is immune to changes of the system time, and the limit turns a condition
    // that is never met into a failed assertion instead of a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Members are destroyed in reverse order, so the client goes first, while the server and the world
// it works with still exist.
class HttpTest : public ::testing::Test {
protected:
    TestWorld world;
    LocalHttpServer server;
    Http http{2};

    // Makes the asynchronous Send look synchronous by running frames until the callback has filled
    // the optional. EXPECT is used because a gtest ASSERT cannot return from a function with a
    // result; without an answer the caller gets a default HttpResponse and its own checks go on.
    HttpResponse Fetch(HttpRequest request) {
        std::optional<HttpResponse> got;
        http.Send(std::move(request), [&](const HttpResponse& r) { got = r; });
        EXPECT_TRUE(PumpUntil(world, [&] { return got.has_value(); })) << "no answer from the client";
        return got.value_or(HttpResponse{});
    }
};
}  // namespace

TEST_F(HttpTest, AnswersCarryStatusBodyAndTypeOnTheMainThread) {
    server.Route("/hello", HttpReply{.body = "dino", .contentType = "text/plain"});
    server.Route("/gone", HttpReply{.status = 404, .body = "no such page"});
    server.Route("/moved", HttpReply{.status = 302, .headers = {{"Location", "/hello"}}});

    // The status is that of the final answer: /moved replies 302, the client follows it to /hello,
    // and the caller sees 200. /missing has no route, so the server's own 404 text comes back.
    struct Case { std::string path; long status; std::string body; bool ok; };
    for (const Case& c : {Case{"/hello", 200, "dino", true}, Case{"/gone", 404, "no such page", false},
                          Case{"/missing", 404, "not found", false}, Case{"/moved", 200, "dino", true}}) {
        SCOPED_TRACE(c.path);
        // Starts false, so a callback run on a worker thread fails the check below.
        bool onMain = false;
        std::optional<HttpResponse> got;
        http.Get(server.Url(c.path), [&](const HttpResponse& r) {
            onMain = engine::MainThread::IsMainThread();
            got = r;
        });
        ASSERT_TRUE(PumpUntil(world, [&] { return got.has_value(); }));
        EXPECT_TRUE(onMain);
        EXPECT_EQ(got->status, c.status);
        EXPECT_EQ(got->body, c.body);
        EXPECT_EQ(got->ok(), c.ok);
        // A 404 makes ok() false but leaves error empty, because the server did answer; error is
        // for requests that got no proper answer.
        EXPECT_TRUE(got->error.empty()) << got->error;
    }
    EXPECT_EQ(Fetch({.url = server.Url("/hello")}).contentType, "text/plain");
}

TEST_F(HttpTest, CallbackWaitsForTheFrameThatDrainsTheQueue) {
    server.Route("/hello", HttpReply{.body = "dino"});
    bool called = false;
    http.Get(server.Url("/hello"), [&](const HttpResponse&) { called = true; });
    // pendingCount falls to zero once the answer is in, before the callback has run. PumpUntil
    // would not do here, since its frames would deliver the callback and hide the gap.
    ASSERT_TRUE(WaitFor([&] { return http.pendingCount() == 0; }));  // answered, not yet delivered
    EXPECT_FALSE(called);
    world.Frame();
    EXPECT_TRUE(called);
}

TEST_F(HttpTest, ReadsFilesAndRefusesOtherSchemesAndUnsafeRedirects) {
    TempDir dir;
    { std::ofstream(dir / "remote.json") << R"({"a":"b"})"; }
    HttpResponse file = Fetch({.url = "file://" + (dir / "remote.json")});
    EXPECT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.body, R"({"a":"b"})");

    { std::ofstream(dir / "a b%.json") << "spaced"; }
    { std::ofstream(dir / "empty.json"); }
    // Escapes are decoded, so a%20b%25.json opens "a b%.json". An empty file is a success with an
    // empty body, while a directory, an absent file, a host other than localhost and the cut-off
    // escape %2 are errors.
    struct FileCase { std::string url; bool ok; std::string body; };
    for (const FileCase& c : {FileCase{"file://" + (dir / "a%20b%25.json"), true, "spaced"},
                              FileCase{"file://localhost" + (dir / "remote.json"), true, R"({"a":"b"})"},
                              FileCase{"file://" + (dir / "empty.json"), true, ""},
                              FileCase{"file://" + (dir / "absent.json"), false, ""},
                              FileCase{"file://" + dir.path(), false, ""},
                              FileCase{"file://elsewhere.example" + (dir / "remote.json"), false, ""},
                              FileCase{"file://" + (dir / "remote%2"), false, ""}}) {
        SCOPED_TRACE(c.url);
        HttpResponse r = Fetch({.url = c.url});
        EXPECT_EQ(r.ok(), c.ok) << r.error;
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.error.empty(), c.ok);
    }

    // Even a URL that cannot be sent must be answered through the callback, or Fetch would time
    // out waiting for it.
    for (std::string url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "no-scheme-at-all", ""}) {
        SCOPED_TRACE(url);
        HttpResponse r = Fetch({.url = url});
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.empty());
    }
    HttpResponse post = Fetch({.url = "file://" + (dir / "remote.json"), .method = "POST", .body = "overwrite?"});
    EXPECT_FALSE(post.ok());
    std::string kept;
    // Reads the file back, since a failed response alone would not prove that the POST left it
    // unwritten.
    std::getline(std::ifstream(dir / "remote.json"), kept);
    EXPECT_EQ(kept, R"({"a":"b"})");

    // A server must not be able to send the client on to a local file.
    server.Route("/to-file", HttpReply{.status = 302, .headers = {{"Location", "file://" + (dir / "remote.json")}}});
    HttpResponse redirected = Fetch({.url = server.Url("/to-file")});
    EXPECT_FALSE(redirected.ok());
    EXPECT_NE(redirected.body, R"({"a":"b"})");

    server.Route("/loop", HttpReply{.status = 302, .headers = {{"Location", "/loop"}}});
    HttpResponse loop = Fetch({.url = server.Url("/loop"), .maxRedirects = 3});
    EXPECT_FALSE(loop.ok());
    // Three redirects allowed means at most four requests: the first one and three followed.
    EXPECT_LE(server.RequestCount("/loop"), 4);
}

TEST_F(HttpTest, TimeoutsAndSizeCapEndTheTransfer) {
    server.Route("/slow", HttpReply{.body = "late", .delayMs = 3000});
    // The limit of 0.3 s runs out long before the server's 3 s delay, so the answer must come from
    // the timeout.
    HttpResponse slow = Fetch({.url = server.Url("/slow"), .totalTimeout = 0.3});
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.ok());
    EXPECT_TRUE(slow.body.empty());

    server.Route("/big", HttpReply{.body = std::string(10000, 'x')});
    HttpResponse big = Fetch({.url = server.Url("/big"), .maxBytes = 1000});
    EXPECT_TRUE(big.tooLarge);
    EXPECT_FALSE(big.ok());
    // The part received before the cap was hit is dropped, so a caller cannot mistake it for the
    // whole body.
    EXPECT_TRUE(big.body.empty());
    // The cap is inclusive: 10000 bytes pass a limit of 10000.
    HttpResponse fits = Fetch({.url = server.Url("/big"), .maxBytes = 10000});
    EXPECT_TRUE(fits.ok());

    TempDir dir;
    { std::ofstream(dir / "big.bin") << std::string(5000, 'y'); }
    HttpResponse bigFile = Fetch({.url = "file://" + (dir / "big.bin"), .maxBytes = 100});
    EXPECT_TRUE(bigFile.tooLarge);
}

TEST_F(HttpTest, PostSendsBodyAndHeaders) {
    server.Route("/collect", HttpReply{.status = 204});
    HttpResponse r = Fetch({.url = server.Url("/collect"), .method = "POST", .body = "[1,2]",
                            .headers = {{"Content-Type", "application/json"}}});
    EXPECT_EQ(r.status, 204);
    auto seen = server.requests();
    // Asserted before indexing, and it also shows that the request was sent just once.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "[1,2]");
    EXPECT_EQ(seen[0].headers["content-type"], "application/json");
}

TEST_F(HttpTest, CancelEndsARequestInFlightWithOneCancelledAnswer) {
    server.Route("/slow", HttpReply{.body = "late", .delayMs = 3000});
    int calls = 0;
    HttpResponse last;
    auto id = http.Get(server.Url("/slow"), [&](const HttpResponse& r) { ++calls; last = r; });
    // Waits until the server has the request, so that Cancel meets a running transfer and not one
    // still in the queue.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/slow") > 0; }));
    EXPECT_TRUE(http.Cancel(id));
    // Two seconds is less than the server's delay of three, so a late normal answer cannot satisfy
    // this wait.
    ASSERT_TRUE(PumpUntil(world, [&] { return calls > 0; }, std::chrono::seconds(2)));
    EXPECT_TRUE(last.cancelled);
    EXPECT_FALSE(last.ok());
    // More frames give a second callback the chance to show itself.
    PumpFor(world, std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 1);
    // Once its answer has been delivered, an id can no longer be cancelled.
    EXPECT_FALSE(http.Cancel(id));
}

TEST_F(HttpTest, ShutdownWithTransfersInFlightRunsNoCallback) {
    server.Route("/slow", HttpReply{.body = "late", .delayMs = 3000});
    bool called = false;
    {
        Http local(1);
        local.Get(server.Url("/slow"), [&](const HttpResponse&) { called = true; });
        local.Get(server.Url("/slow"), [&](const HttpResponse&) { called = true; });  // still queued
        ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/slow") > 0; }));
    }  // must return promptly, without waiting out the server's delay
    // Frames run after the client is gone, so a callback left behind in the main-thread queue
    // would fire here.
    PumpFor(world, std::chrono::milliseconds(50));
    EXPECT_FALSE(called);
    EXPECT_NE(http.Get(server.Url("/slow"), {}), 0u);  // other clients are unaffected
}

TEST(HttpRedact, KeepsSecretsOutOfLogLines) {
    // User info, query and fragment are cut, while scheme, host and path stay. A URL with none of
    // these parts comes back unchanged.
    struct Case { const char* url; const char* shown; };
    for (const Case& c : {Case{"https://collector.example/v1/batch?key=s3cret", "https://collector.example/v1/batch"},
                          Case{"https://user:pw@host.example/path#frag", "https://host.example/path"},
                          Case{"file:///opt/game/remote.json", "file:///opt/game/remote.json"},
                          Case{"http://host.example", "http://host.example"}})
        EXPECT_EQ(Http::Redact(c.url), c.shown) << c.url;
}

// Without a usable HTTP library every request fails with the reason, logged once, and the game
// goes on offline.
TEST(HttpWithoutLibrary, RequestsFailWithTheReasonLoggedOnce) {
    // The two names fail at different stages: the first cannot be loaded at all, the second is a
    // real library without the function the client looks up.
    struct Case { const char* library; const char* reason; };
    for (const Case& c : {Case{"libdm-absent-http.so.4", "could not be loaded"},
                          Case{"libz.so.1", "lacks curl_global_init"}}) {
        SCOPED_TRACE(c.library);
        TestWorld world;
        world.ExpectError(c.reason);
        Http http(1, c.library);
        std::vector<HttpResponse> got;
        // Three requests on one client, so a reason logged per request would be counted three
        // times below.
        for (int i = 0; i < 3; ++i) http.Get("http://127.0.0.1:9/x", [&](const HttpResponse& r) { got.push_back(r); });
        ASSERT_TRUE(PumpUntil(world, [&] { return got.size() == 3; }));
        for (const HttpResponse& r : got) {
            EXPECT_FALSE(r.ok());
            // Status 0 means that no server was reached.
            EXPECT_EQ(r.status, 0);
            EXPECT_NE(r.error.find(c.library), std::string::npos) << r.error;
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        }
        const std::vector<std::string> errors = world.errors();
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& line) { return line.find(c.reason) != std::string::npos; }),
                  1);
    }
}
