// The app-open loading screen: the start counter, the wait for a due ad, the early show and the
// release of the app, driven by a first-network test adapter with app-open ads switched on.
#include "ads/manager/AppOpenAdLoading.h"

#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

// The first network's test adapter with an app-open ad that loads when the test says so.
class AppOpenAdapter : public FirstAdapter {
public:
    // Static, because a test sets it before or after the manager builds the adapter and holds no
    // pointer to it. A static outlives a test, so the fixture's constructor puts it back to false.
    static inline bool loaded = false;
    // Holds the engine time of each show call, so the tests can check both how often the ad was
    // shown and how late.
    static inline std::vector<float> shownAt;
    bool IsAppOpenAdLoaded() const override { return loaded; }
    void ShowAppOpenAd() override { shownAt.push_back(engine::Time::time()); }
};

// Counts what the loading screen tells the app: held goes up when the app is stopped, and
// releasedAt gets the time of each release. More than one entry in releasedAt for a single screen
// would mean the app was started twice.
struct AppOpenFixture : AdsFixture {
    std::vector<float> releasedAt;
    int held = 0;

    // The factory is replaced before a manager exists, so the manager adds this adapter when it
    // picks the first network.
    AppOpenFixture() {
        AppOpenAdapter::loaded = false;
        AppOpenAdapter::shownAt.clear();
        adapterFactories()[AdNetwork::ADMOB] = [](engine::GameObject& g) -> IAdsSystem* { return g.AddComponent<AppOpenAdapter>(); };
        // With all three times at zero, no early phase holds ads back, and Manager can expect
        // NORMAL_CPM at once.
        remote->values["AdSettings"] = R"({"TimeNoAds":0,"TimeHighCPM":0,"TimeMediumCPM":0})";
    }
    static std::map<AdNetwork, AdsManager::AdapterFactory>& adapterFactories() { return AdsManager::adapterFactories; }

    AdsManager* Manager(int frequency) {
        AdsManager* m = Started([frequency](AdsManager& a) {
            a.m_useAppOpenAd = true;  // off in this game; switched on for the test only
            a.m_appOpenAdFrequency = frequency;
        });
        // EXPECT is needed here because a fatal ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(m->CurrentAdPhase(), AdPhase::NORMAL_CPM);
        return m;
    }
    // A scene's loading screen; returns the component, started on the next frame.
    AppOpenAdLoading* Screen(float maxTime = 2) {
        engine::GameObject* screen = engine::GameObject::Create("LoadingScreen");
        // The screen starts hidden, so a later ScreenUp proves that the component itself switched
        // it on.
        screen->SetActive(false);
        auto* c = engine::GameObject::Create("AppOpenAdLoading")->AddComponent<AppOpenAdLoading>();
        c->m_loadingGameObject = screen;
        c->m_maxTimeInSeconds = maxTime;
        c->m_StopApp.Add([this] { ++held; });
        c->m_InitApp.Add([this] { releasedAt.push_back(engine::Time::time()); });
        // The fields and handlers above must be in place before this frame, since the component
        // starts in it and may stop and release the app right away.
        world.Frame();
        return c;
    }
    bool ScreenUp(AppOpenAdLoading* c) const { return c->m_loadingGameObject->activeSelf(); }
    // The default of -1 tells a counter that was never stored from one that was set back to 0.
    int Counter() const { return engine::Preferences::GetInt(AppOpenAdLoading::PP_TIMES_OPENED, -1); }
};

// With frequency 2, start 1 stores 1 and shows nothing, and start 2 reaches 2, stores 0 and is
// due. Frequency 1 is due each time and stays at 0. Frequency 0 is never due, and its counter just
// grows.
TEST_F(AppOpenFixture, CounterAndDueStartsOverSeveralRunsPerFrequency) {
    struct Case {
        int frequency;
        std::vector<int> counters;  // stored after starts 1, 2, 3, 4
        std::vector<bool> due;
    };
    const std::vector<Case> cases = {
        {2, {1, 0, 1, 0}, {false, true, false, true}},
        {1, {0, 0, 0, 0}, {true, true, true, true}},
        {0, {1, 2, 3, 4}, {false, false, false, false}},
    };
    AppOpenAdapter::loaded = true;
    for (const Case& c : cases) {
        SCOPED_TRACE("frequency " + std::to_string(c.frequency));
        // The key lasts across runs, so the count left by the previous case would shift the first
        // start of this one.
        engine::Preferences::DeleteKey(AppOpenAdLoading::PP_TIMES_OPENED);
        for (int start = 0; start < 4; ++start) {
            // Each start is a new run: a fresh manager that has not checked yet.
            AdsManager* m = Manager(c.frequency);
            AppOpenAdapter::shownAt.clear();
            releasedAt.clear();
            AppOpenAdLoading* screen = Screen();
            EXPECT_EQ(Counter(), c.counters[start]) << "start " << start + 1;
            EXPECT_TRUE(ScreenUp(screen)) << "every counted start shows the screen";
            // Past the 2-second maximum, so a start that is not due has ended its wait by now. A
            // due start showed its ad after the first second and is still waiting for the close.
            world.Seconds(2.5);
            EXPECT_EQ(AppOpenAdapter::shownAt.size(), c.due[start] ? 1u : 0u) << "start " << start + 1;
            if (c.due[start]) {
                EXPECT_TRUE(ScreenUp(screen)) << "a shown ad holds the screen until it closes";
                FirstAdapter::events.OnAppOpenAdClosed.Raise();
            }
            EXPECT_FALSE(ScreenUp(screen));
            EXPECT_EQ(releasedAt.size(), 1u);
            engine::DestroyImmediate(screen->gameObject());
            engine::DestroyImmediate(m->gameObject());
        }
    }
}

TEST_F(AppOpenFixture, AdLoadingHalfASecondIntoTheWaitIsShownAtOnceAndTheCloseReleases) {
    Manager(1);
    AppOpenAdLoading* screen = Screen(2);
    const float start = engine::Time::time();
    world.Seconds(0.5);
    AppOpenAdapter::loaded = true;
    // The flag goes up before the event, so a handler that asks whether the ad is loaded gets yes.
    FirstAdapter::events.OnAppOpenAdLoaded.Raise();
    ASSERT_EQ(AppOpenAdapter::shownAt.size(), 1u);
    EXPECT_NEAR(AppOpenAdapter::shownAt[0] - start, 0.5f, 0.05f) << "no 1-second pause for an ad that loads late";
    // Takes the time to 2.5 seconds, beyond the 2-second maximum. A wait that was still running
    // would have released the app here.
    world.Seconds(2);
    EXPECT_TRUE(ScreenUp(screen)) << "the stopped wait does not hide the screen under the ad";
    EXPECT_TRUE(releasedAt.empty());
    FirstAdapter::events.OnAppOpenAdClosed.Raise();
    EXPECT_FALSE(ScreenUp(screen));
    EXPECT_EQ(releasedAt.size(), 1u);
    // The loaded flag is still true, so the adapter would accept a second show. The count stays at
    // 1 because the finished screen no longer acts on the event.
    FirstAdapter::events.OnAppOpenAdLoaded.Raise();
    EXPECT_EQ(AppOpenAdapter::shownAt.size(), 1u) << "a later load is not this screen's business";
}

TEST_F(AppOpenFixture, ShowWithNoCloseIsReleasedAfterAFewSeconds) {
    AppOpenAdapter::loaded = true;
    Manager(1);
    AppOpenAdLoading* screen = Screen(2);
    // An ad that is loaded from the beginning is shown after a 1-second pause, so 1.1 seconds
    // lands just after the show.
    world.Seconds(1.1);
    ASSERT_EQ(AppOpenAdapter::shownAt.size(), 1u);
    // The show came about 0.1 seconds ago, so this stops roughly 0.4 seconds short of the release.
    // The next second carries the test past it.
    world.Seconds(AppOpenAdLoading::RELEASE_AFTER_SHOW_SECONDS - 0.5);
    EXPECT_TRUE(ScreenUp(screen));
    world.Seconds(1);
    EXPECT_FALSE(ScreenUp(screen)) << "a child never faces a screen that never goes away";
    EXPECT_EQ(releasedAt.size(), 1u);
    EXPECT_TRUE(Logged("App open ad was not closed. Loading screen released"));
    // A close that arrives after the forced release must find nothing left to do.
    FirstAdapter::events.OnAppOpenAdClosed.Raise();
    EXPECT_EQ(releasedAt.size(), 1u) << "the app is released once";
}

TEST_F(AppOpenFixture, ReleasedAtOnceWithoutCountingWhenOffWithoutManagerOrOnALaterScene) {
    // No manager at all.
    AppOpenAdLoading* none = Screen();
    // The app is stopped and then released even when there is nothing to wait for, so both
    // handlers run once.
    EXPECT_EQ(held, 1);
    EXPECT_EQ(releasedAt.size(), 1u);
    EXPECT_FALSE(ScreenUp(none));
    EXPECT_EQ(Counter(), -1) << "nothing counted";

    // App-open ads off (this game's setting).
    AdsManager* off = Started();
    releasedAt.clear();
    Screen();
    EXPECT_EQ(releasedAt.size(), 1u);
    EXPECT_EQ(Counter(), -1);
    engine::DestroyImmediate(off->gameObject());

    // The second scene with the component in the same run.
    Manager(2);
    Screen();
    // One of two starts is counted. If the next screen were counted too, the counter would reach
    // 2, go back to 0 and make an ad due.
    ASSERT_EQ(Counter(), 1);
    releasedAt.clear();
    AppOpenAdLoading* later = Screen();
    EXPECT_EQ(releasedAt.size(), 1u) << "released at once";
    EXPECT_FALSE(ScreenUp(later));
    EXPECT_EQ(Counter(), 1) << "and not counted";
}

}  // namespace
}  // namespace Quorvel::Test
