// The host bridge: locale parsing, the URL filter and opener, memory readings, low-memory
// notices and the stall watchdog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/HostBridge.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The language is put in lower case, but the country is not changed: EN_us gives en and us. What
// follows a dot or an at sign is dropped, and a hyphen separates as well as an underscore. A
// malformed country is left empty while the language stays, as in es_ESPANA; a malformed language,
// as in e_S, empties both.
TEST(LocaleTest, ParsesPosixNames) {
    struct Case {
        const char* name;
        const char* language;
        const char* country;
        const char* languageName;
    };
    const Case cases[] = {
        {"es_ES.UTF-8", "es", "ES", "Spanish"},
        {"es_MX", "es", "MX", "Spanish"},
        {"pt_BR.utf8", "pt", "BR", "Portuguese"},
        {"fr_CA.UTF-8@euro", "fr", "CA", "French"},
        {"ca_ES@valencia", "ca", "ES", "Catalan"},
        {"de", "de", "", "German"},
        {"ru_RU.KOI8-R", "ru", "RU", "Russian"},
        {"ru_ru", "ru", "ru", "Russian"},   // the territory is kept as written
        {"it-IT", "it", "IT", "Italian"},
        {"es_419", "es", "419", "Spanish"},
        {"EN_us", "en", "us", "English"},
        {"xx_YY", "xx", "YY", "Unknown"},
        {"C", "", "", "Unknown"},
        {"C.UTF-8", "", "", "Unknown"},
        {"POSIX", "", "", "Unknown"},
        {"", "", "", "Unknown"},
        {"e_S", "", "", "Unknown"},
        {"es_ESPANA", "es", "", "Spanish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocaleInfo l = ParseLocale(c.name);
        EXPECT_EQ(l.language, c.language);
        EXPECT_EQ(l.country, c.country);
        EXPECT_EQ(l.languageName, c.languageName);
    }
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // Only remembers the values; the test does its own clearing afterwards. Entries of old_ match
    // names_ by index, and an empty optional means the variable was not set, which is different
    // from being set to nothing.
    explicit EnvGuard(std::vector<std::string> names) : names_(std::move(names)) {
        for (auto& n : names_) {
            // The pointer from getenv may stop being valid at the next setenv, so the text is
            // copied into a string at once.
            const char* v = std::getenv(n.c_str());
            old_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // Runs even when an assertion leaves the test early. It also clears the locale override, which
    // is static and would otherwise reach later tests.
    ~EnvGuard() {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            // The final 1 asks setenv to replace the value the test left behind.
            if (old_[i]) ::setenv(names_[i].c_str(), old_[i]->c_str(), 1);
            else ::unsetenv(names_[i].c_str());
        }
        HostBridge::SetLocaleOverride("");
    }
private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> old_;
};

// Variables are set from the weakest to the strongest, LANG, then LC_MESSAGES, then LC_ALL, so
// each check shows the newer one winning. Values are read afresh on each call; a cached locale
// would fail here.
TEST(LocaleTest, EnvironmentOrderAndOverride) {
    EnvGuard guard({"LC_ALL", "LC_MESSAGES", "LANG"});
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(HostBridge::countryCode(), "DE");
    ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    EXPECT_EQ(HostBridge::systemLanguage(), "French");
    ::setenv("LC_ALL", "", 1);  // set but empty does not count
    EXPECT_EQ(HostBridge::countryCode(), "FR");
    ::setenv("LC_ALL", "es_ES.UTF-8", 1);
    EXPECT_EQ(HostBridge::countryCode(), "ES");
    EXPECT_EQ(HostBridge::systemLanguage(), "Spanish");

    // The override beats even LC_ALL, and clearing it brings the environment back into force.
    HostBridge::SetLocaleOverride("ru_RU");
    EXPECT_EQ(HostBridge::countryCode(), "RU");
    EXPECT_EQ(HostBridge::systemLanguage(), "Russian");
    HostBridge::SetLocaleOverride("");
    EXPECT_EQ(HostBridge::countryCode(), "ES");

    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    EXPECT_EQ(HostBridge::countryCode(), "");
    EXPECT_EQ(HostBridge::systemLanguage(), "Unknown");
}

TEST(UrlTest, FilterAcceptsOnlyPlainWebAndStoreAddresses) {
    // The scheme is matched without regard to case. A port, a user name, a fragment and percent
    // escapes with two hex digits are all allowed.
    const char* accepted[] = {
        "https://example.org",
        "https://example.org/privacy-policy.html",
        "http://example.org:8080/a/b?x=1#top",
        "HTTPS://Example.org/Path",
        "https://example.org/search?q=dino%20museum",
        "https://user@example.org/",
        "market://details?id=com.plinket.dinomuseum",
        "market://search?q=pub:Plinket",
    };
    for (const char* url : accepted) EXPECT_TRUE(HostBridge::IsOpenableUrl(url)) << url;

    // The scheme must be on the list, be followed by two slashes and have something after them
    // that is not a further slash. Spaces, control characters, bytes outside ASCII and characters
    // with a meaning to a shell are refused, even an ampersand between query parameters. A percent
    // sign needs two hex digits, so %zz and %4 fail, and the last entry is refused for its length
    // of 2112 characters.
    const std::string refused[] = {
        "",
        "example.org",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.org/file",
        "mailto:someone@example.org",
        "https:example.org",
        "https://",
        "https:///path",
        "market://",
        "https://example.org/a b",
        "https://example.org/\tx",
        "https://example.org/\"x\"",
        "https://example.org/'x'",
        "https://example.org/`id`",
        "https://example.org/;reboot",
        "https://example.org/|cat",
        "https://example.org/?a=1&b=2",
        "https://example.org/$HOME",
        "https://example.org/<x>",
        "https://example.org/\\x",
        "https://example.org/$(id)",
        std::string("https://example.org/\n"),
        std::string("https://example.org/\x1b[2J"),
        std::string("https://example.org/\x7f"),
        std::string("https://ex\xc3\xa4mple.org/"),
        "https://example.org/%zz",
        "https://example.org/%4",
        "https://" + std::string(2100, 'a') + ".org",
    };
    for (const std::string& url : refused) EXPECT_FALSE(HostBridge::IsOpenableUrl(url)) << url;
}

// Puts a recording launcher in place of the real one, so no program is started and each argument
// list can be examined.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostBridge::SetLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        // The launcher holds a pointer to this fixture, so it must be removed before the fixture
        // is destroyed.
        HostBridge::SetLauncher(nullptr);
        HostBridge::SetMarketWebBase("");
    }
    std::vector<std::vector<std::string>> launched;
};

TEST_F(OpenUrlTest, StartsTheOpenerWithTheUrlAsItsOnlyArgument) {
    LogCapture log;
    EXPECT_TRUE(OpenUrlWithDesktop("https://example.org/privacy"));
    ASSERT_EQ(launched.size(), 1u);
    // The program and the URL are separate entries of the list, so the URL is not part of a
    // command line that has to be split.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/privacy"}));
    EXPECT_TRUE(log.Contains("opening 'https://example.org/privacy'"));

    EXPECT_FALSE(OpenUrlWithDesktop("https://example.org/`touch x`"));
    EXPECT_FALSE(OpenUrlWithDesktop("file:///etc/passwd"));
    // Written out raw, the newline would put "[error] forged" on a log line of its own, looking
    // like a real message.
    EXPECT_FALSE(OpenUrlWithDesktop(std::string("https://example.org/\n[error] forged")));
    EXPECT_EQ(launched.size(), 1u) << "a refused URL reached the opener";
    EXPECT_EQ(log.Count("refused to open"), 3);
    EXPECT_TRUE(log.Contains("\\x0a[error] forged")) << "control characters must be escaped in the log";
}

TEST_F(OpenUrlTest, StoreAddressesGoToTheWebBaseWhenOneIsSet) {
    // With no web base set, the address goes to the opener unchanged.
    EXPECT_TRUE(HostBridge::OpenUrl("market://details?id=com.plinket.dinomuseum"));
    HostBridge::SetMarketWebBase("https://store.example/apps/");
    EXPECT_TRUE(HostBridge::OpenUrl("market://search?q=pub:Plinket"));
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0][1], "market://details?id=com.plinket.dinomuseum");
    EXPECT_EQ(launched[1][1], "https://store.example/apps/search?q=pub:Plinket");

    HostBridge::SetMarketWebBase("https://store.example/a b/");
    // The market address is acceptable by itself; the space comes from the base, so the filter has
    // to look at the joined result.
    EXPECT_FALSE(HostBridge::OpenUrl("market://details?id=x")) << "a bad base must not slip past the filter";
    EXPECT_EQ(launched.size(), 2u);
}

TEST(SpawnTest, RealLauncherStartsProgramsWithoutAShell) {
    testing_support::TempDir dir;
    // The space and the semicolon are what a shell would split on.
    const std::string marker = dir / "made; by shell";
    // Through a shell this would create two files; as one argument it names one odd file.
    EXPECT_TRUE(HostBridge::SpawnDetached({"touch", marker}));
    // The launcher returns without waiting for the program to finish, so the file may appear
    // later; this allows about two seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(dir / "made"));

    LogCapture log;
    // A program that does not exist must show in the return value, not just in the child process.
    EXPECT_FALSE(HostBridge::SpawnDetached({"no-such-opener-program"}));
    EXPECT_TRUE(log.Contains("cannot start"));
}

TEST(MemoryTest, ReadsMeminfoFields) {
    const char* text =
        "MemTotal:       16318504 kB\n"
        "MemFree:         1203344 kB\n"
        "MemAvailable:    9876543 kB\n";
    EXPECT_EQ(ParseMeminfoKb(text, "MemTotal"), 16318504);
    EXPECT_EQ(ParseMeminfoKb(text, "MemAvailable"), 9876543);
    // A field must match by its whole name; "Mem" merely begins several of them.
    EXPECT_EQ(ParseMeminfoKb(text, "Mem"), std::nullopt);
    EXPECT_EQ(ParseMeminfoKb(text, "SwapTotal"), std::nullopt);
    // A value that is not a number gives no result at all, so it cannot pass for a reading of 0.
    EXPECT_EQ(ParseMeminfoKb("MemTotal: lots\n", "MemTotal"), std::nullopt);

    // Depends on the machine running the test, hence only a low bound.
    EXPECT_GT(HostBridge::systemMemorySize(), 64);  // this machine's real reading
    EXPECT_FALSE(HostBridge::deviceModel().empty());
}

TEST(LowMemoryTest, NoticesEachCrossingBelowTheThresholdOnTheMainThread) {
    testing_support::TestWorld world;
    // One reading is used up by each Poll, nine for the nine calls below; another Poll would read
    // from an empty deque. With a threshold of 128, a reading of 140 does not re-arm the monitor
    // but 300 does, so values hovering around the threshold cause no stream of notices.
    std::deque<std::optional<long long>> readings = {900, 500, 100, 90, std::nullopt, 140, 100, 300, 120};
    int notices = 0;
    // Poll is called by hand here, which makes the order of readings and drains exact.
    LowMemoryMonitor monitor({.thresholdMB = 128, .availableMB = [&] {
                                  auto r = readings.front();
                                  readings.pop_front();
                                  return r;
                              }},
                             [&] { ++notices; });
    monitor.Poll();  // 900
    monitor.Poll();  // 500
    monitor.Poll();  // 100: crosses below
    EXPECT_EQ(notices, 0) << "notices are delivered by the main-thread queue, not on the checking thread";
    MainThread::Drain();
    EXPECT_EQ(notices, 1);
    monitor.Poll();  // 90: still low, no repeat
    monitor.Poll();  // unreadable: ignored
    monitor.Poll();  // 140: above, but not enough to re-arm
    monitor.Poll();  // 100
    MainThread::Drain();
    EXPECT_EQ(notices, 1);
    monitor.Poll();  // 300: re-armed
    monitor.Poll();  // 120: a new crossing
    MainThread::Drain();
    EXPECT_EQ(notices, 2);
}

TEST(LowMemoryTest, SimulatedNoticeRaisesTheEventAtTheNextFrame) {
    testing_support::TestWorld world;
    int raised = 0;
    EventToken t = HostBridge::lowMemory.Add([&] { ++raised; });
    HostBridge::SimulateLowMemory();
    // The notice only joins the main-thread queue, so the handler has not run yet.
    EXPECT_EQ(raised, 0);
    world.Frame();
    EXPECT_EQ(raised, 1);
    // The event is static and outlives the test, while the handler refers to a local counter.
    HostBridge::lowMemory.Remove(t);
}

TEST(WatchdogTest, ReportsAStallAfterTheMainThreadComesBack) {
    testing_support::TestWorld world;
    double now = 100;
    std::vector<std::string> reports;
    // Time comes from a variable the test sets, so stalls of several seconds need no real waiting.
    StallWatchdog dog({.stallSeconds = 5, .clock = [&] { return now; }}, [&](const std::string& info) { reports.push_back(info); });
    dog.Heartbeat();
    // The gaps between beats are 1, 2 and 1.9 s. The last beat is at 104.9, the point from which
    // the stall below is measured.
    for (double t : {101.0, 103.0, 104.9}) {  // slow, but under the limit
        now = t;
        dog.Poll();
        dog.Heartbeat();
    }
    now = 107;
    dog.Poll();
    now = 112;
    dog.Poll();  // stalled for 7 s and counting
    MainThread::Drain();
    EXPECT_TRUE(reports.empty()) << "the main thread is still stuck";
    // The first beat after the stall fixes its length: 112 - 104.9 = 7.1 s. The Poll that follows
    // queues the report, and the drain after it delivers it.
    dog.Heartbeat();
    dog.Poll();
    EXPECT_TRUE(reports.empty()) << "reports run on the main thread";
    MainThread::Drain();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("stalled for 7.1 s"), std::string::npos) << reports[0];
    // One second after the last beat is within the limit, so this Poll must neither repeat the old
    // report nor start a new one.
    now = 113;
    dog.Poll();
    MainThread::Drain();
    EXPECT_EQ(reports.size(), 1u) << "one stall, one report";
}

TEST(WatchdogTest, BridgeWatchdogSeesAProvokedStall) {
    testing_support::TestWorld world;
    std::vector<std::string> reports;
    // Unlike the test above, this one uses the real clock and polls in the background every 10 ms.
    HostBridge::StartWatchdog({.stallSeconds = 0.1f, .pollSeconds = 0.01f}, [&](const std::string& i) { reports.push_back(i); });
    world.Frames(2);
    // The stall of 0.4 s is four times the limit, which leaves the background polling ample time
    // to notice it.
    HostBridge::ProvokeStall(0.4f);
    world.Frame();  // sleeps in the queue drain, then beats at the end of the frame
    // Frames must keep running, because the report arrives through the main-thread queue. The loop
    // gives up after 300 rounds of at least 5 ms, about 1.5 s.
    for (int i = 0; i < 300 && reports.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        world.Frame();
    }
    // Stopped before the assertion, which may leave the test early: the callback refers to the
    // local vector and must not outlive it.
    HostBridge::StopWatchdog();
    ASSERT_FALSE(reports.empty());
    // The length is not checked, since real sleeping times vary.
    EXPECT_NE(reports[0].find("stalled"), std::string::npos);
}

}  // namespace
