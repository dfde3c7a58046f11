// The excavation scene as built for the game, run alone on the headless platform: its art is
// drawn, a finger uncovers the bones through the scratch surfaces, and the dig loops.
#include "game/scenes/DigScene.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Screen.h"
#include "engine/platform/HostBridge.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/dig/Bone.h"
#include "game/dig/DigGame.h"
#include "game/dig/TapResponse.h"
#include "game/dig/TutorialHand.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/Button.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/MainGame.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

class DigSceneTest : public testing_support::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        RegisterCharacterTemplates();
        RegisterDigScene();
        if (StartsInTheDig()) Load(2, 1.6);  // the entry choreography is over
    }
    virtual bool StartsInTheDig() const { return true; }
    static DigGame* Dig() { return GameObject::FindObjectOfType<DigGame>(); }
    static std::vector<Bone*> Buried() {
        std::vector<Bone*> out;
        for (Bone* b : Dig()->gameObject()->GetComponentsInChildren<Bone>())
            if (!b->done) out.push_back(b);
        return out;
    }
    Vector2 ScreenOf(Vector3 w) const { return Camera::main()->WorldToScreenPoint(w); }
    // Red, green, blue of a screen pixel (origin bottom-left).
    std::array<int, 3> Rgb(Vector2 s) {
        std::uint32_t p = platform.ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
    static bool BoneColoured(std::array<int, 3> c) { return c[0] > 230 && c[1] > 220 && c[2] > 190; }
    // Bone-coloured pixels in a band 30 px wide around x.
    int BonePixelsInBand(float x, float yCentre) {
        int n = 0;
        for (float dx = -15; dx <= 15; dx += 3)
            for (float y = yCentre - 45; y <= yCentre + 45; y += 3) n += BoneColoured(Rgb({x + dx, y}));
        return n;
    }
};

TEST_F(DigSceneTest, AFingerUncoversEveryBoneAndTheDigStartsAgain) {
    DigGame* dig = Dig();
    ASSERT_NE(dig, nullptr);
    ASSERT_NE(dig->_dinoData, nullptr);
    const int bones = static_cast<int>(dig->_dinoData->BoneArt.size());
    ASSERT_EQ(static_cast<int>(Buried().size()), bones);
    EXPECT_TRUE(Screenshot("dig_start.png"));

    // One bone, scratched free the way a script does it, lands in the backpack.
    Rect r;
    ASSERT_TRUE(Automation::ObjectScreenRect(Buried().front()->gameObject(), r));
    automation->Scratch(r, 1.0);
    world.Seconds(2.0);
    EXPECT_EQ(static_cast<int>(Buried().size()), bones - 1);

    // A bone scratched over its left half shows its left half and still hides its right.
    Bone* half = Buried().front();
    half->transform()->SetRotation(Quaternion::identity());
    Vector2 s = ScreenOf(half->transform()->position());
    automation->Drag({s.x - 50, s.y - 90}, {s.x - 50, s.y + 90}, 0.3);
    EXPECT_FALSE(half->done);
    EXPECT_GT(half->_dirtProgress->progress(), 0.2f);
    world.Seconds(0.5);
    EXPECT_GT(BonePixelsInBand(s.x - 50, s.y), 10) << "the scratched half shows the bone";
    EXPECT_EQ(BonePixelsInBand(s.x + 65, s.y), 0) << "the other half is still under earth";

    // Another one scratched free pops up where it lay.
    Bone* next = Buried().back();
    ASSERT_NE(next, half);
    ASSERT_TRUE(Automation::ObjectScreenRect(next->gameObject(), r));
    automation->Scratch(r, 0.8);
    EXPECT_TRUE(next->done);
    EXPECT_TRUE(Screenshot("dig_half.png"));
    world.Seconds(1.6);

    for (Bone* b : Buried()) {
        ASSERT_TRUE(Automation::ObjectScreenRect(b->gameObject(), r));
        automation->Scratch(r, 1.0);
    }
    EXPECT_TRUE(Buried().empty());
    world.Seconds(1.8);
    ASSERT_TRUE(dig->Celebration && dig->Celebration->activeSelf());
    world.Seconds(0.6);
    EXPECT_TRUE(Screenshot("dig_celebration.png"));

    // Alone in its scene it digs again once the celebration has closed.
    ASSERT_TRUE(world.RunUntil([&] { return Buried().size() == static_cast<std::size_t>(bones); }, 8));
    int plays = 0, leaves = 0;
    for (auto& e : analytics->events) {
        plays += e.name == "minigame_play";
        leaves += e.name == "minigame_leave";
    }
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(leaves, 1);
}

TEST_F(DigSceneTest, LeftAloneTheHandPointsAtABuriedBone) {
    auto* hand = GameObject::FindObjectOfType<TutorialHand>();
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(hand->_spriteRenderer->enabled());
    world.Seconds(5.2);  // 6.8 s after the start, past the longest first wait
    ASSERT_TRUE(hand->scratching);
    world.Seconds(0.4);
    EXPECT_TRUE(hand->_spriteRenderer->enabled());
    float nearest = 1e9f;
    for (Bone* b : Buried()) nearest = std::min(nearest, Vector2::Distance(b->transform()->position(), hand->transform()->position()));
    EXPECT_LE(nearest, 0.75f);  // swinging half a unit either way over it
    EXPECT_TRUE(Screenshot("dig_hint.png"));
}

// Nothing sits still when touched: the guide hops, the backpack wobbles, the earth puffs dust,
// and the dig carries on as it was.
TEST_F(DigSceneTest, TapsOnTheGuideTheBackpackAndTheEarthAnswerWithoutChangingTheDig) {
    world.Seconds(1.0);  // the guide is in place
    const std::size_t buried = Buried().size();
    auto tapOn = [&](const char* path) {
        GameObject* g = GameObject::Find(path);
        EXPECT_NE(g, nullptr) << path;
        if (!g) return static_cast<TapResponse*>(nullptr);
        Rect r;
        EXPECT_TRUE(Automation::ObjectScreenRect(g, r));
        automation->Tap({r.x + r.width / 2, r.y + r.height / 2});
        return g->GetComponent<TapResponse>();
    };
    TapResponse* guide = tapOn("Tiny/Touch");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->answered, 1);
    TapResponse* pack = tapOn("Backpack/Art");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->answered, 1);
    world.Seconds(0.1);
    EXPECT_NE(pack->transform()->localEulerAngles().z, 0.0f) << "the backpack wobbles";
    // A tap on bare earth, away from every bone.
    Vector2 earth = ScreenOf({0, -2.2f, 0});  // just above the base: no patch reaches here
    for (Bone* b : Buried()) ASSERT_GT(Vector2::Distance(b->transform()->position(), {0, -2.2f}), 0.7f);
    automation->Tap(earth);
    EXPECT_EQ(Dig()->puffs, 1);
    world.Seconds(1.0);
    EXPECT_EQ(Buried().size(), buried);
    EXPECT_FALSE(Dig()->Celebration->activeSelf());
}

class DigSceneShapesTest : public DigSceneTest {
protected:
    bool StartsInTheDig() const override { return false; }
};

// From 4:3 to 21:9 and in a portrait window: the view is covered edge to edge (no clear colour at
// the sides or the bottom), the guide and the backpack are whole on screen, and every bone's
// patch lies whole on the earth, on screen, apart from the others.
TEST_F(DigSceneShapesTest, EveryScreenShapeIsCoveredAndKeepsTheDigOnScreen) {
    struct Size { int w, h; };
    for (const Size size : {Size{1280, 720}, Size{2400, 1080}, Size{2560, 1080}, Size{2048, 1536}, Size{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        ASSERT_TRUE(platform.Open({.width = size.w, .height = size.h}));
        Load(2, 1.6);
        const float w = float(Screen::width()), h = float(Screen::height());
        ASSERT_LE(w / h, 2.38f);
        ASSERT_GE(w / h, 1.33f);
        const std::array<int, 3> sky{0x8F, 0xD3, 0xFF};
        for (float x : {2.0f, w - 3}) {
            EXPECT_NE(Rgb({x, h * 0.45f}), sky) << "the field's side at x " << x;
            EXPECT_NE(Rgb({x, 2}), sky) << "the ground's bottom at x " << x;
        }
        Rect r;
        for (const char* prop : {"Backpack/Art", "Tiny"}) {
            GameObject* g = GameObject::Find(prop);
            ASSERT_NE(g, nullptr) << prop;
            ASSERT_TRUE(Automation::ObjectScreenRect(g, r)) << prop;
            EXPECT_GE(r.x, 0) << prop;
            EXPECT_LE(r.x + r.width, w) << prop;
        }
        const auto bones = Buried();
        ASSERT_FALSE(bones.empty());
        for (Bone* b : bones) {
            ASSERT_TRUE(Automation::ObjectScreenRect(b->_dirtProgress->gameObject(), r));
            EXPECT_GE(r.x, 0);
            EXPECT_LE(r.x + r.width, w);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.y + r.height, h);
            for (Bone* other : bones) {
                if (other != b) {
                    EXPECT_GE(Vector2::Distance(b->transform()->position(), other->transform()->position()), Dig()->boneSpacing);
                }
            }
        }
        if (size.w == 2048) {
            EXPECT_TRUE(Screenshot("dig_4_3.png"));
        }
        // The sky alone covers the view, its flat part too (a few rows stretched under the
        // earth): drawn by itself over a clear colour no art uses, it leaves none.
        GameObject* skyObject = GameObject::Find("Sky");
        ASSERT_NE(skyObject, nullptr);
        for (Renderer* renderer : GameObject::FindObjectsOfType<Renderer>())
            if (renderer->gameObject() != skyObject) renderer->SetEnabled(false);
        Camera::main()->SetBackgroundColor(Color(1, 0, 1, 1));
        world.Frame();
        const int iw = int(w), ih = int(h);
        auto clear = [&](int x, int y) { return Rgb({float(x), float(y)}) == std::array<int, 3>{0xFF, 0, 0xFF}; };
        int gaps = 0;
        for (int y = 0; y < ih; y += 7)
            for (int x = 0; x < iw; x += 7) gaps += clear(x, y);
        for (int x = 0; x < iw; ++x) gaps += clear(x, 0) + clear(x, ih - 1);
        for (int y = 0; y < ih; ++y) gaps += clear(0, y) + clear(iw - 1, y);
        EXPECT_EQ(gaps, 0) << "the clear colour shows through the sky";
    }
}

// Every species at the screen shapes where patches are tightest: the game's own species comes
// from the controller, each patch is clear of the buttons (a press there is the button's) and
// of the other patches, and scratching each bone the way a script does uncovers all of them.
class DigSceneEverySpeciesTest : public DigSceneShapesTest {
protected:
    void SetUp() override {
        DigSceneShapesTest::SetUp();
        BuildSettings::Register({1, "Intro", nullptr, [](Scene) { BuildPersistentRoot(); }});
        // The last bone warms up the puzzle; a stand-in is enough here.
        BuildSettings::Register({3, "PuzzleGame", nullptr, [](Scene) { GameObject::Create("PuzzleStandIn"); }});
        Load(1, 0.5);
        world.ExpectError("no loaded scene has build index 0");
        ASSERT_NE(MainGame::Instance.get(), nullptr);
    }
    static bool UnderAButton(Vector2 at) {
        for (const RaycastResult& hit : EventSystem::current().RaycastAll(at))
            if (hit.isUI && hit.gameObject && hit.gameObject->GetComponentInParent<Button>()) return true;
        return false;
    }
};

TEST_F(DigSceneEverySpeciesTest, EveryBoneOfEverySpeciesIsDugAtEveryTightShape) {
    struct Size { int w, h; };
    for (const SO_Dinosaur* species : SO_Dinosaur::LoadAll()) {
        for (const Size size : {Size{2048, 1536}, Size{2400, 1080}, Size{2560, 1080}, Size{1280, 720}}) {
            SCOPED_TRACE(species->Name + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            ASSERT_TRUE(platform.Open({.width = size.w, .height = size.h}));
            MainGame::Instance->_dinoData = species;
            Load(2, 1.6);
            const auto bones = Buried();
            ASSERT_EQ(bones.size(), species->BoneArt.size());
            Rect r;
            for (Bone* b : bones) {
                ASSERT_TRUE(Automation::ObjectScreenRect(b->_dirtProgress->gameObject(), r));
                for (Vector2 p : {r.center(), Vector2{r.xMin(), r.yMin()}, Vector2{r.xMax(), r.yMin()},
                                  Vector2{r.xMin(), r.yMax()}, Vector2{r.xMax(), r.yMax()}})
                    EXPECT_FALSE(UnderAButton(p)) << b->gameObject()->name() << " at " << p.x << "," << p.y;
                for (Bone* other : bones) {
                    if (other != b) {
                        EXPECT_GE(Vector2::Distance(b->transform()->position(), other->transform()->position()), Dig()->boneSpacing);
                    }
                }
            }
            for (Bone* b : bones) {
                ASSERT_TRUE(Automation::ObjectScreenRect(b->gameObject(), r));
                automation->Scratch(r, 1.0);
            }
            for (Bone* b : bones) EXPECT_TRUE(b->done) << b->gameObject()->name() << " stayed buried";
            // The dig hands over before the next shape is tried.
            ASSERT_TRUE(world.RunUntil([] { return GameObject::Find("PuzzleStandIn") && !Dig(); }, 15));
        }
    }
}

class DigSceneMemoryTest : public DigSceneTest {
protected:
    bool StartsInTheDig() const override { return false; }
};

// The dig's art belongs to the dig: after each of ten loads and unloads the texture memory is
// back where it was before the first, and a low-memory notice trims what nothing holds.
TEST_F(DigSceneMemoryTest, TenLoadsAndUnloadsGiveTheTextureMemoryBack) {
    constexpr int kEmpty = 9;
    BuildSettings::Register({kEmpty, "Empty", nullptr, [](Scene) { GameObject::Create("Nothing"); }});
    auto loadAndSettle = [&](int index) { Load(index, 0.5); };
    loadAndSettle(kEmpty);
    TextureCache::Trim();  // what earlier tests of this process left behind
    const std::size_t base = TextureCache::bytes();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        loadAndSettle(2);
        ASSERT_NE(Dig(), nullptr);
        EXPECT_GT(TextureCache::bytes(), base);  // the dig's art is held while it is loaded
        loadAndSettle(kEmpty);
        ASSERT_EQ(Dig(), nullptr);
        EXPECT_EQ(TextureCache::bytes(), base);  // and gone with it (the unload trims the cache)
    }

    // Art that no scene holds any more goes on the host's notice.
    auto stray = TextureCache::Svg("art/dig/sky.svg", 1);
    stray.reset();
    EXPECT_GT(TextureCache::bytes(), base);
    HostBridge::SimulateLowMemory();
    world.Frame();
    EXPECT_EQ(TextureCache::bytes(), base);
}

}  // namespace
