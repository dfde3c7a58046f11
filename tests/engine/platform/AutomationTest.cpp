/*
 * Feeds text scripts to Automation and compares what the scene, the clock and the output show
 * afterwards with values worked out by hand. Run hands a script over as a stream; Automation
 * carries out its lines in order, turning them into input on the headless platform and into frames
 * stepped through the callback it was given. Small components record the events that reach them.
 * The expected positions assume a screen of 1280 by 720 with y pointing up and 72 pixels to a
 * world unit. The audio reader and Application settings are shared by the whole process, so the
 * fixture resets them after each test.
 */
#include "engine/platform/Automation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputModule.h"
#include "engine/tween/Tween.h"
#include "engine/platform/Application.h"
#include "engine/render/Render.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/UI.h"
#include "tests/support/InputDriver.h"

using namespace engine;

namespace {

// Counts what reaches a component from a script. Only the loss of focus is counted, not its
// return, whereas pause and resume have a counter each.
struct Watcher : Component, IDragHandler {
    int focusLost = 0, paused = 0, resumed = 0, escapes = 0;
    std::vector<Vector2> path;
    void OnApplicationFocus(bool f) override { focusLost += f ? 0 : 1; }
    // The conditional yields the counter itself, not a copy, so the increment lands on the chosen
    // member.
    void OnApplicationPause(bool p) override { (p ? paused : resumed)++; }
    bool WantsUpdate() const override { return true; }
    void Update() override { escapes += Input::GetKeyDown(KeyCode::Escape) ? 1 : 0; }
    void OnDrag(PointerEventData& e) override { path.push_back(e.position); }
};

// Holds the counters for two kinds of waiting: Seconds counts half seconds of game time without
// end, and RealTimeDelay adds to delays when a real-time wait is over.
struct Clockwork : Component {
    int routineSteps = 0, delays = 0;
    Routine Seconds() {
        while (true) {
            co_await WaitForSeconds{0.5f};
            ++routineSteps;
        }
    }
};
// Not tied to a component's coroutines. The counter behind the pointer must still exist when the
// wait ends.
Task RealTimeDelay(int* done) {
    co_await Delay(std::chrono::milliseconds(1000));
    ++*done;
}

// Gives each test a fresh world, a headless platform and one camera ten units in front of the
// scene. The raycaster on the camera is what lets pointer input find objects with 2D colliders.
struct AutomationFixture : ::testing::Test {
    testing_support::TestWorld world;
    HeadlessPlatform platform;
    std::unique_ptr<Automation> automation;
    std::ostringstream out, err;
    void SetUp() override {
        platform.Open({});
        // The 60 is the number of frames to a second of script time, so "wait 0.5" steps 30
        // frames.
        automation = std::make_unique<Automation>(AutomationTarget{&platform, [this] { world.Frame(); }, 60});
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        cam->AddComponent<Camera>();
        cam->AddComponent<Physics2DRaycaster>();
    }
    void TearDown() override {
        // Both calls undo static state that would otherwise carry over into the next test.
        Automation::SetAudioPausedReader(nullptr);
        Application::Reset();
    }
    // Returns 0 when the script ends or quits and 1 when a line is bad. Repeated calls use the
    // same Automation, so a pause lasts from one to the next, and their output piles up in the
    // same streams.
    int Run(const std::string& script) {
        std::istringstream in(script);
        return automation->Run(in, out, err);
    }
};

}  // namespace

TEST_F(AutomationFixture, BadLinesStopTheScriptNamingTheLine) {
    struct Case { const char* line; const char* message; };
    // The limit applies to frames, not seconds: 99999999 seconds at 60 frames each is about 6
    // billion. Arguments are checked before objects are looked up, which is why the drag to
    // Nowhere with 1e300 seconds reports the frame limit and not the missing object.
    const Case cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"wait", "expects: wait SECONDS"},
        {"wait soon", "'soon' is not a number"},
        {"wait -1", "0 or more"},
        {"wait 99999999", "more than 100000000 frames"},
        {"drag 0 0 1 1 1e300", "more than 100000000 frames"},
        {"random many", "whole number of frames"},
        {"frames 2.5", "whole number"},
        {"tap 10", "expects: tap X Y"},
        {"tap 10 nan", "not a number"},
        {"drag 0 0 1 1", "expects: drag X0 Y0 X1 Y1 SECONDS"},
        {"key f1", "knows escape"},
        {"focus maybe", "on or off"},
        {"tap-object Nobody", "no active object named 'Nobody'"},
        {"drag-object Nobody 1", "expects: drag-object NAME TARGET_NAME SECONDS"},
        {"drag-object Nobody Nowhere 1", "no active object named 'Nobody'"},
        {"drag-object Nobody Nowhere 1e300", "more than 100000000 frames"},
        {"quit now", "expects: quit"},
        {"screenshot", "expects: screenshot FILE.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptied so that the message of an earlier case cannot satisfy the checks of this one.
        err.str("");
        Automation a({&platform, [this] { world.Frame(); }, 60});
        // The tested line is the third: the comment line counts towards the number, and the
        // comment after "frames 1" must not be taken for arguments.
        std::istringstream in(std::string("# a comment\nframes 1   # trailing comment\n") + c.line + "\nframes 5\n");
        const int before = Time::frameCount();
        EXPECT_EQ(a.Run(in, out, err), 1);
        EXPECT_NE(err.str().find("script line 3: "), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // The one extra frame comes from "frames 1"; neither the bad line nor "frames 5" may step
        // any.
        EXPECT_EQ(Time::frameCount(), before + 1);   // nothing after the bad line ran
    }
}

TEST_F(AutomationFixture, RandomPlayRunsAtLeastItsFramesAndStopsSoonAfter) {
    const int before = Time::frameCount();
    EXPECT_EQ(Run("random 500\n"), 0);
    EXPECT_GE(Time::frameCount(), before + 500);
    // The frame count is checked between actions, so the last action may run past 500; 200 frames
    // is the room given to it.
    EXPECT_LT(Time::frameCount(), before + 500 + 200) << "one action past the end at most";
}

// Random play counts the frames it steps itself: a target whose frames leave the clock alone
// (a fuzzer's, a tool's) must not keep it playing for ever.
TEST_F(AutomationFixture, RandomPlayEndsWhenTheTargetsFramesDoNotMoveTheClock) {
    int stepped = 0;
    // The callback only counts, so Time::frameCount stands still throughout. The null platform
    // shows that random play also runs without one.
    Automation a({nullptr, [&stepped] { ++stepped; }, 60});
    std::istringstream in("random 300\n");
    EXPECT_EQ(a.Run(in, out, err), 0);
    EXPECT_GE(stepped, 300);
    EXPECT_LT(stepped, 300 + 200);
}

TEST_F(AutomationFixture, WaitsStepWholeFramesAndQuitStops) {
    // 3 frames, then 0.5 s at 60 a second for 30 more, then none for "wait 0": 33 in all.
    EXPECT_EQ(Run("frames 3\nwait 0.5\nwait 0\n"), 0);
    EXPECT_EQ(Time::frameCount(), 33);
    EXPECT_NEAR(Time::time(), 33.0 / 60, 1e-4);
    // Quitting is a normal end with result 0, and the 100 frames after it are not run.
    EXPECT_EQ(Run("quit\nframes 100\n"), 0);
    EXPECT_EQ(Time::frameCount(), 33);
}

TEST_F(AutomationFixture, TapsKeysFocusAndPauseReachTheScene) {
    auto* canvasObj = GameObject::Create("Canvas");
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<CanvasScaler>();
    auto* b = GameObject::Create("Play", canvasObj->transform());
    b->AddComponent<RectTransform>()->SetSizeDelta({200, 200});
    b->AddComponent<Image>();
    int clicks = 0;
    b->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    auto* w = GameObject::Create("Watcher")->AddComponent<Watcher>();

    // The object is named by its path, with a slash between parent and child. The button is 200
    // pixels square around the screen centre, so the first two taps hit it and the one at 10, 10
    // misses, which gives two clicks.
    EXPECT_EQ(Run("tap-object Canvas/Play\ntap 640 360\ntap 10 10\nkey escape\nfocus off\nfocus on\npause on\npause off\n"), 0);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(w->escapes, 1);
    EXPECT_EQ(w->focusLost, 1);
    EXPECT_EQ(w->paused, 1);
    EXPECT_EQ(w->resumed, 1);
}

// Minimised (or "pause on"): game time, routines, real-time waits, tweens and audio all hold,
// and all go on from where they were on return.
TEST_F(AutomationFixture, PauseHoldsTimeRoutinesTweensAndAudioUntilResumed) {
    AudioSystem::Init(AudioBackend::Headless);
    // Automation learns the audio state through this function, and the dump shows the result as
    // audioPaused.
    Automation::SetAudioPausedReader([] { return AudioSystem::outputPaused(); });
    auto* c = GameObject::Create("Clockwork")->AddComponent<Clockwork>();
    c->StartCoroutine(c->Seconds());
    // 10 units in 4 s is 2.5 a second: 1.5 after the first 0.6 s, and 1.25 more after the half
    // second that follows the pause.
    Tweens::MoveX(c->transform(), 10, 4, {.ease = Ease::Linear});
    RealTimeDelay(&c->delays);
    // The 5 s waited while paused must leave no trace. Were they counted, the tween and the
    // one-second delay would be over and the routine would have stepped many times.
    EXPECT_EQ(Run("wait 0.6\npause on\nwait 5\ndump -\n"), 0);
    // Kept so that the second half can measure progress from the moment of the pause.
    const float x = c->transform()->position().x, t = Time::time();
    EXPECT_NEAR(t, 0.6f, 0.05f);
    EXPECT_EQ(c->routineSteps, 1);
    EXPECT_EQ(c->delays, 0) << "a real-time wait finished while paused";
    EXPECT_NEAR(x, 1.5f, 0.1f);
    EXPECT_TRUE(AudioSystem::outputPaused());
    EXPECT_TRUE(nlohmann::json::parse(out.str())["audioPaused"].get<bool>());

    EXPECT_EQ(Run("pause off\nwait 0.5\n"), 0);
    EXPECT_FALSE(AudioSystem::outputPaused());
    EXPECT_FALSE(AudioListener::pause()) << "the child's sound switch is not touched";
    EXPECT_NEAR(Time::time(), t + 0.5f, 0.05f);
    // The second step is due at 1.0 s of game time and the clock now stands near 1.1, so the 0.1 s
    // already waited before the pause was kept. The one-second delay ends for the same reason.
    EXPECT_EQ(c->routineSteps, 2);
    EXPECT_EQ(c->delays, 1);
    EXPECT_NEAR(c->transform()->position().x, x + 1.25f, 0.1f);
    // Pairs with Init above; TearDown does not shut the audio down.
    AudioSystem::Shutdown();
}

// What is drawn or touched carries its on-screen rectangle, and "screen" is its centre, for UI
// (whatever its pivot) and world objects alike.
TEST_F(AutomationFixture, DumpGivesDrawnObjectsTheirOnScreenRectangle) {
    auto* canvasObj = GameObject::Create("Canvas");
    canvasObj->AddComponent<Canvas>();
    auto* badge = GameObject::Create("Badge", canvasObj->transform());
    auto* rt = badge->AddComponent<RectTransform>();
    // Anchor and pivot are both the top left corner, so the badge reaches from x 10 to 210 and
    // from 10 to 110 pixels below the top. With y pointing up its lower edge is at 720 - 110 =
    // 610.
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({10, -10});
    rt->SetSizeDelta({200, 100});
    badge->AddComponent<Image>();
    auto* rock = GameObject::Create("Rock");
    rock->transform()->SetPosition({1, 2, 0});
    rock->transform()->SetLocalScale({2, 2, 1});
    // The 16-pixel sprite is one unit wide, so scale 2 makes it 144 pixels. Its centre is at 640 +
    // 72 and 360 + 144, and its lower left corner lies 72 less on both axes.
    rock->AddComponent<SpriteRenderer>()->SetSprite(testing_support::SolidSprite(0xFF8A5A35, 16, 16));
    GameObject::Create("Empty");
    world.Frame();
    EXPECT_EQ(Run("dump -\n"), 0);
    auto j = nlohmann::json::parse(out.str());
    std::map<std::string, nlohmann::json> by;
    // Keyed by name, which works because the names in this scene differ; a repeated one would
    // replace the earlier entry.
    for (auto& o : j["objects"]) by[o["name"].get<std::string>()] = o;
    auto near = [](const nlohmann::json& got, std::vector<double> want) {
        // A wrong length leaves only this lambda, before the loop could read past the end of the
        // array.
        ASSERT_EQ(got.size(), want.size()) << got;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i].get<double>(), want[i], 0.01) << got;
    };
    near(by["Badge"]["rect"], {10, 610, 200, 100});
    near(by["Badge"]["screen"], {110, 660});
    near(by["Rock"]["rect"], {640, 432, 144, 144});
    near(by["Rock"]["screen"], {712, 504});
    // Draws nothing, so it has no rectangle; its screen point comes from its position at the
    // origin, the middle of the screen.
    EXPECT_FALSE(by["Empty"].contains("rect"));
    near(by["Empty"]["screen"], {640, 360});
}

TEST_F(AutomationFixture, ScratchZigzagsOverTheObjectsDrawnBounds) {
    auto* g = GameObject::Create("Earth");
    g->transform()->SetLocalScale({4, 2, 1});
    g->AddComponent<SpriteRenderer>()->SetSprite(testing_support::SolidSprite(0xFF8A5A35, 16, 16));
    g->AddComponent<BoxCollider2D>();
    auto* w = g->AddComponent<Watcher>();
    Rect r;
    ASSERT_TRUE(Automation::ObjectScreenRect(g, r));
    // Scale 4 by 2 at 72 pixels a unit gives 288 by 144 pixels.
    EXPECT_NEAR(r.width, 4 * 72, 0.5f);
    EXPECT_NEAR(r.height, 2 * 72, 0.5f);
    EXPECT_EQ(Run("scratch-object Earth 1\n"), 0);
    // One second is about 60 frames with a move in each; the lower bound leaves room for those at
    // the start and end of the gesture.
    ASSERT_GE(w->path.size(), 50u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    int turns = 0;
    float lastDx = 0;
    for (std::size_t i = 0; i < w->path.size(); ++i) {
        Vector2 p = w->path[i];
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
        const float dx = i > 0 ? p.x - w->path[i - 1].x : 0;
        // Steps without sideways movement are skipped and keep the last direction, so a turn made
        // across a purely vertical step still counts. lastDx starts at 0, so the first move is not
        // taken for a turn.
        if (dx != 0) {
            if (dx * lastDx < 0) ++turns;
            lastDx = dx;
        }
    }
    EXPECT_NEAR(minX, r.xMin(), 2);
    EXPECT_NEAR(maxX, r.xMax(), 2);
    EXPECT_NEAR(maxY, r.yMax(), 20);
    EXPECT_NEAR(minY, r.yMin(), 2);
    EXPECT_GE(turns, 4);   // back and forth, not one stroke
}

namespace {
// Notes the frames of the last move and of the release, so that the rest between them can be
// measured. If neither event arrives both stay at -1, and their difference of 0 fails the check
// for 12.
struct Dropper : Component, IDragHandler, IEndDragHandler {
    std::vector<Vector2> path;
    int lastDragFrame = -1, endFrame = -1;
    Vector2 endAt;
    void OnDrag(PointerEventData& e) override {
        path.push_back(e.position);
        lastDragFrame = Time::frameCount();
    }
    void OnEndDrag(PointerEventData& e) override {
        endFrame = Time::frameCount();
        endAt = e.position;
    }
};
}  // namespace

TEST_F(AutomationFixture, DragObjectGoesFromCentreToCentreAndRestsBeforeLifting) {
    auto* from = GameObject::Create("Piece");
    from->transform()->SetPosition({-3, 1, 0});
    from->AddComponent<SpriteRenderer>()->SetSprite(testing_support::SolidSprite(0xFFFFFFFF, 16, 16));
    from->AddComponent<BoxCollider2D>();
    auto* d = from->AddComponent<Dropper>();
    auto* to = GameObject::Create("Slot");
    to->transform()->SetPosition({2, -1, 0});
    // The target has a sprite but no collider: its drawn bounds are enough to aim at.
    to->AddComponent<SpriteRenderer>()->SetSprite(testing_support::SolidSprite(0xFF000000, 16, 16));
    Rect a, b;
    ASSERT_TRUE(Automation::ObjectScreenRect(from, a));
    ASSERT_TRUE(Automation::ObjectScreenRect(to, b));

    EXPECT_EQ(Run("drag-object Piece Slot 0.5\n"), 0);
    ASSERT_GE(d->path.size(), 20u);
    // The centres are 360 pixels apart across and 144 down, about 388 in a straight line, so the
    // first reported move must lie within some 39 pixels of the start.
    EXPECT_LT((d->path.front() - a.center()).magnitude(), (b.center() - a.center()).magnitude() * 0.1f);
    EXPECT_NEAR(d->path.back().x, b.center().x, 0.5f);
    EXPECT_NEAR(d->path.back().y, b.center().y, 0.5f);
    EXPECT_NEAR(d->endAt.x, b.center().x, 0.5f);
    // 12 frames are 0.2 s at 60 a second.
    EXPECT_GE(d->endFrame - d->lastDragFrame, 12) << "the finger rests at the target before it lifts";
}

TEST_F(AutomationFixture, DumpDescribesTheWorld) {
    auto* root = GameObject::Create("Museum");
    auto* child = GameObject::Create("Hall", root->transform());
    child->transform()->SetLocalPosition({1, 2, 0});
    child->transform()->SetLocalScale({2, 2, 1});
    child->AddComponent<SpriteRenderer>();
    // Inactive objects belong in the dump too, with active set to false.
    child->SetActive(false);
    Preferences::SetInt("LastDino", 3);
    Preferences::SetString("idioma", "ES");
    Automation::SetAudioPausedReader([] { return true; });
    // These two frames are what the dump must report as frame 2 and time 2/60; the dump itself
    // steps none.
    world.Frames(2);

    EXPECT_EQ(Run("dump -\n"), 0);
    const std::string line = out.str();
    ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1);   // one line for a bot to read
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["frame"], 2);
    EXPECT_NEAR(j["time"].get<double>(), 2.0 / 60, 1e-6);
    EXPECT_TRUE(j["activeScene"].contains("buildIndex"));
    EXPECT_TRUE(j["audioPaused"].get<bool>());
    EXPECT_EQ(j["prefs"]["LastDino"], 3);
    EXPECT_EQ(j["prefs"]["idioma"], "ES");
    // Points into j, so j has to stay alive and unchanged while it is used.
    const nlohmann::json* hall = nullptr;
    for (auto& o : j["objects"])
        if (o["path"] == "Museum/Hall") hall = &o;
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ((*hall)["name"], "Hall");
    EXPECT_FALSE((*hall)["active"].get<bool>());
    EXPECT_EQ((*hall)["position"], nlohmann::json({1.0, 2.0, 0.0}));
    EXPECT_EQ((*hall)["scale"], nlohmann::json({2.0, 2.0, 1.0}));
    // The parent sits at the origin, so the local position 1, 2 is also the world position: 72
    // pixels right and 144 up from the centre.
    EXPECT_EQ((*hall)["screen"], nlohmann::json({640.0 + 72, 360.0 + 144}));
    // The list keeps the order in which components were added, with the Transform that every
    // object starts with in front.
    EXPECT_EQ((*hall)["components"], nlohmann::json({"Transform", "SpriteRenderer"}));

    testing_support::TempDir dir;
    // A file name in place of "-" sends the dump to that file instead of the output stream.
    EXPECT_EQ(Run("dump " + (dir / "w.json") + "\nscreenshot " + (dir / "s.png") + "\n"), 0);
    std::ifstream f(dir / "w.json");
    EXPECT_NO_THROW(nlohmann::json::parse(f));
    EXPECT_TRUE(std::ifstream(dir / "s.png").good());
}

TEST(ApplicationInfo, IdentityAndSystemLanguage) {
    EXPECT_FALSE(Application::identifier().empty());
    EXPECT_FALSE(Application::productName().empty());
    EXPECT_FALSE(Application::version().empty());
    struct Case { const char* locale; const char* name; };
    // Only the language part decides; country and encoding are ignored. "C" and codes that are not
    // known give Unknown.
    const Case cases[] = {{"es_ES.UTF-8", "Spanish"}, {"fr_CA", "French"}, {"pt_BR.UTF-8", "Portuguese"},
                          {"it", "Italian"}, {"en_GB", "English"}, {"C", "Unknown"}, {"xx_YY", "Unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        Application::SetLocale(c.locale);
        EXPECT_EQ(Application::systemLanguage(), c.name);
    }
    Application::Reset();
    LogCapture log;
    // Without an opener the call reports failure and logs why.
    Application::SetUrlOpener(nullptr);
    EXPECT_FALSE(Application::OpenURL("https://example.org"));
    EXPECT_TRUE(log.Contains("no URL opener"));
    std::string opened;
    Application::SetUrlOpener([&](const std::string& u) { opened = u; return true; });
    EXPECT_TRUE(Application::OpenURL("market://details?id=x"));
    EXPECT_EQ(opened, "market://details?id=x");
    // The opener refers to the local string above, so it must be gone before the test returns.
    Application::SetUrlOpener(nullptr);
}
