// The colouring scene as built for the game, on the headless platform: the intro, the palette,
// painting by touch with the win rule, the end, and the painted dinosaur's trip to the
// controller on the way to the feeding scene.
#include "game/scenes/ColorScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/input/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "game/characters/Tiny.h"
#include "game/color/ColorButton.h"
#include "game/color/ColorGame.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MainGame.h"
#include "game/scenes/ShellScenes.h"
#include "tests/game/scenes/ColourVision.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

// With three cloud pieces and nine buttons the palette is ready at 7.26 s.
constexpr double kIntro = 7.4;
constexpr double kPaletteStart = 6.6;  // B0 + 0.5, the first button's pop

// One sound the game reported: the engine time at which it came, its pitch and its clip. Tests
// tell palette pops from paint sounds by the clip and the time.
struct Played {
    double at;
    float pitch;
    const AudioClip* clip;
};

// Runs the real colouring scene and records its sounds. Tests act on it in two ways: Select and
// Touch raise the game's events directly, while TapArea and the automation commands go through
// touch input and so also cover colliders and buttons.
class ColorSceneTest : public testing_support::SceneTest {
protected:
    EventToken soundToken_{};
    std::vector<Played> sounds;

    void SetUp() override {
        SceneTest::SetUp();
        // The scene needs the dinosaur and character templates, so all three are registered before
        // a test loads it.
        DinoTemplates::RegisterAll();
        RegisterCharacterTemplates();
        RegisterColorScene();
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is removed before the base tears the
        // world down. The game may already be gone when the chain has moved on to another scene.
        if (ColorGame* g = Game()) g->SoundPlayed.Remove(soundToken_);
        SceneTest::TearDown();
    }
    static ColorGame* Game() { return ColorGame::Instance.get(); }
    static Dinosaur* Dino() { return Game() ? Game()->_dinosaur.get() : nullptr; }

    // Loads the scene, listens to its sounds from the first frame, and plays the intro.
    void Start(double seconds = kIntro) {
        // Only 0.02 s pass with the load, so the listener is in place before the intro's pops
        // begin.
        Load(4, 0.02);
        ASSERT_NE(Game(), nullptr);
        soundToken_ = Game()->SoundPlayed.Add([this](float pitch, const AudioClip* clip) {
            sounds.push_back({Time::timeAsDouble(), pitch, clip});
        });
        world.Seconds(seconds);
    }
    void Select(int colour) { EventsManager::Instance->ColorSelected.Raise(colour); }
    void Touch(int area) { EventsManager::Instance->AreaSelected.Raise(area); }
    bool DoneShown() const { return Game()->doneButton->gameObject()->activeSelf(); }

    // A screen point where area `area` is the topmost touch area, near the middle of its parts.
    bool PointOn(int area, Vector2& screen) {
        // The order of the children under the colour areas gives the area number, so an index past
        // the last child has no point to tap.
        Transform* areas = Dino()->_ColorAreas.get();
        if (!areas || area >= areas->childCount()) return false;
        Transform* target = areas->GetChild(area);
        // The box starts inside out, so the first collider sets both corners, and it then grows to
        // enclose each part of the area.
        Vector3 lo{1e9f, 1e9f, 0}, hi{-1e9f, -1e9f, 0};
        for (Collider2D* c : target->gameObject()->GetComponentsInChildren<Collider2D>()) {
            lo = {std::min(lo.x, c->bounds().min().x), std::min(lo.y, c->bounds().min().y), 0};
            hi = {std::max(hi.x, c->bounds().max().x), std::max(hi.y, c->bounds().max().y), 0};
        }
        const Vector2 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
        float best = 1e9f;
        // Tries a 25 by 25 grid over the box. The middle itself may lie in a gap between parts or
        // under another area, so it can't simply be taken.
        for (int i = 0; i <= 24; ++i)
            for (int j = 0; j <= 24; ++j) {
                Vector2 w{lo.x + (hi.x - lo.x) * float(i) / 24, lo.y + (hi.y - lo.y) * float(j) / 24};
                Collider2D* top = Physics2D::OverlapPoint(w);
                // A tap reaches the topmost collider, so a point counts only if that collider
                // belongs to the wanted area.
                if (!top || !top->transform()->IsChildOf(target)) continue;
                if (float d = Vector2::Distance(w, mid); d < best) {
                    best = d;
                    screen = Vector2(Camera::main()->WorldToScreenPoint({w.x, w.y, 0}));
                }
            }
        // The distance is still at its starting value when no grid point hit the area; the screen
        // point is then left unset and must not be used.
        return best < 1e9f;
    }
    bool TapArea(int area) {
        Vector2 s;
        if (!PointOn(area, s)) return false;
        automation->Tap(s);
        return true;
    }
    // Reads the tint that is really drawn, from the skeleton's slot, as opposed to the colour
    // stored in DinoColors. Areas count from 0 and part names from 1, so area 0 looks for "Part1".
    static Color SlotTint(Dinosaur* d, int area) {
        const std::string tag = "Part" + std::to_string(area + 1);
        for (const Slot& s : d->skeleton()->slots())
            if (s.name().find(tag) != std::string::npos) return s.color;
        // No real colour has negative channels, so a missing slot fails the comparison instead of
        // passing by chance.
        return {-1, -1, -1, -1};
    }
};

// --- Intro and palette ---

TEST_F(ColorSceneTest, TheIntroEndsWithColourZeroSelectedAndEveryThirdButtonPopsHigher) {
    Start();
    ColorGame* g = Game();
    ASSERT_EQ(g->colorsParent->childCount(), 9);
    EXPECT_EQ(g->currentColor, 0);
    Transform* first = g->colorsParent->GetChild(0);
    EXPECT_TRUE(g->Selector->gameObject()->activeSelf());
    EXPECT_LT(Vector3::Distance(g->Selector->position(), first->position()), 0.01f) << "the selector sits on button 0";
    auto* b0 = first->GetComponent<ColorButton>();
    // The chosen button stands 0.2 above its own initial scale, while the others must be back at
    // exactly theirs.
    EXPECT_NEAR(first->localScale().x, b0->InitScale.x + 0.2f, 1e-3f);
    EXPECT_NEAR(first->localScale().y, b0->InitScale.y + 0.2f, 1e-3f);
    for (int i = 1; i < 9; ++i) {
        Transform* b = g->colorsParent->GetChild(i);
        EXPECT_NEAR(b->localScale().x, b->GetComponent<ColorButton>()->InitScale.x, 1e-3f) << "button " << i;
        EXPECT_FALSE(b->GetComponent<ColorButton>()->scaled) << "button " << i;
    }

    std::vector<float> palettePops;
    // The same clip can sound elsewhere in the intro, so only pops between 6.55 s and 6.9 s are
    // taken as the palette's.
    for (const Played& p : sounds)
        if (p.clip == g->_buttonPop.get() && p.at >= kPaletteStart - 0.05 && p.at < kPaletteStart + 0.3) palettePops.push_back(p.pitch);
    ASSERT_EQ(palettePops.size(), 3u) << "buttons 0, 3 and 6 pop aloud";
    // The pitch rises by 0.07 for each button: button 3 gives 0.7 + 3 * 0.07 = 0.91 and button 6
    // gives 0.7 + 6 * 0.07 = 1.12.
    EXPECT_NEAR(palettePops[0], 0.7f, 1e-4f);
    EXPECT_NEAR(palettePops[1], 0.91f, 1e-4f);
    EXPECT_NEAR(palettePops[2], 1.12f, 1e-4f);
    EXPECT_TRUE(Screenshot("color_before.png"));
}

TEST_F(ColorSceneTest, AFingerSlidingAlongThePaletteSelectsEachButtonWithARisingPop) {
    Start();
    ColorGame* g = Game();
    // Drops the intro's sounds, so that the count below covers the drag alone.
    sounds.clear();
    const Vector2 from = Vector2(Camera::main()->WorldToScreenPoint(g->colorsParent->GetChild(1)->position()));
    const Vector2 to = Vector2(Camera::main()->WorldToScreenPoint(g->colorsParent->GetChild(4)->position()));
    automation->Drag(from, to, 0.5);
    world.Seconds(0.3);
    EXPECT_EQ(g->currentColor, 4);
    std::vector<float> pops;
    // Sounds of every clip are taken here, so a stray one would break the count of four as well.
    for (const Played& p : sounds) pops.push_back(p.pitch);
    ASSERT_EQ(pops.size(), 4u) << "buttons 1 to 4 each pop once";
    for (std::size_t i = 1; i < pops.size(); ++i) EXPECT_GT(pops[i], pops[i - 1]);
    int enlarged = 0;
    for (Transform* b : g->colorsParent->children()) enlarged += b->GetComponent<ColorButton>()->scaled ? 1 : 0;
    EXPECT_EQ(enlarged, 1) << "only the chosen button stands enlarged";
    EXPECT_TRUE(g->colorsParent->GetChild(4)->GetComponent<ColorButton>()->scaled);
    EXPECT_LT(Vector3::Distance(g->Selector->position(), g->colorsParent->GetChild(4)->position()), 0.01f);
}

// --- Painting and the win rule ---

TEST_F(ColorSceneTest, TheFinishButtonWaitsForThreeAreasPaintedWithARealColour) {
    // One painting session: strokes given in order, whether the finish button should show after
    // them, and how many areas should have been counted.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> strokes;  // (colour, area)
        bool shown;
        std::size_t counted;
    };
    // Colour 0 is the blank one and never adds an area, and an area is counted once however often
    // it is painted. In the last case area 0 is counted with colour 1, stays counted when colour 0
    // covers it, and areas 1 and 2 bring the total to three.
    const Case cases[] = {
        {"three areas in the first colour", {{0, 0}, {0, 1}, {0, 2}}, false, 0},
        {"colours 1, 2, 1 on three areas", {{1, 0}, {2, 1}, {1, 2}}, true, 3},
        {"one area three times", {{1, 0}, {2, 0}, {3, 0}}, false, 1},
        {"an area counted, then whitened, still counts", {{1, 0}, {0, 0}, {2, 1}, {3, 2}}, true, 3},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarts the same loaded scene for each case. Without the reset, the three areas of the
        // second case would still be counted in the third, which expects one.
        Game()->StartGame();
        world.Frame();
        for (auto [colour, area] : c.strokes) {
            Select(colour);
            Touch(area);
        }
        // Gives the finish button time to end its bounce, as its full scale is checked below.
        world.Seconds(0.6);
        EXPECT_EQ(DoneShown(), c.shown);
        EXPECT_EQ(Game()->areasSelected.size(), c.counted);
        if (c.shown) {
            EXPECT_NEAR(Game()->doneButton->localScale().x, 1, 1e-3f) << "bounced in to full size";
        }
    }
}

TEST_F(ColorSceneTest, TouchingAnAreaPaintsWhatIsDrawnThereWithASplashAndAPitchedSound) {
    Start();
    ColorGame* g = Game();
    Dinosaur* d = Dino();
    ASSERT_GE(d->areaIndexToPart.size(), 3u);
    sounds.clear();
    const int n = static_cast<int>(d->areaIndexToPart.size());
    for (int area = 0; area < n; ++area) {
        // Cycles through colours 1 to 8 and skips the blank colour 0: area 0 takes colour 1, area
        // 7 takes colour 8 and area 8 starts again at 1.
        ASSERT_TRUE(Run("tap-object Color" + std::to_string(area % 8 + 1)));
        ASSERT_TRUE(TapArea(area)) << "area " << area << " can be touched where it is drawn";
        if (area == 1) {
            world.Frames(6);  // the drops in the air
            EXPECT_TRUE(Screenshot("color_during.png"));
        }
        world.Seconds(0.2);
    }
    // Checked only after the last stroke, so a touch that also repainted an earlier area would be
    // noticed.
    for (int area = 0; area < n; ++area) {
        const Color want = g->colors[static_cast<std::size_t>(area % 8 + 1)];
        EXPECT_EQ(d->DinoColors[static_cast<std::size_t>(area)], want) << "area " << area;
        EXPECT_EQ(SlotTint(d, area), want) << "area " << area;
    }
    std::vector<float> paintPitches;
    for (const Played& p : sounds)
        if (p.clip == g->_PaintClip.get()) paintPitches.push_back(p.pitch);
    // Exactly one paint sound for each touch: a touch that fell through to a second area would add
    // another.
    ASSERT_EQ(paintPitches.size(), static_cast<std::size_t>(n));
    EXPECT_NEAR(paintPitches[0], ColorGame::PaintPitch(1), 1e-4f);
    EXPECT_NEAR(paintPitches[1], ColorGame::PaintPitch(2), 1e-4f);
    EXPECT_LT(paintPitches[0], paintPitches[1]) << "the paint sound follows the colour";
    EXPECT_TRUE(DoneShown());
}

// --- The end ---

TEST_F(ColorSceneTest, AfterTheFinishButtonShrinksNoAreaPaintsOrSounds) {
    Start();
    // Three different areas in colours 1 to 3 are the least that brings up the finish button.
    for (int a = 0; a < 3; ++a) {
        Select(a + 1);
        Touch(a);
    }
    world.Seconds(0.6);
    ASSERT_TRUE(Run("tap-object ColorDoneButton"));
    world.Seconds(0.25);
    // From here on the painting is closed; the strokes below mean nothing unless this flag is
    // already set.
    ASSERT_TRUE(Game()->endAnimation);
    const auto before = Dino()->DinoColors;
    sounds.clear();
    // Both routes are tried, the raised event on area 3 and a real tap on area 0, since either
    // could still reach the painting code.
    Select(5);
    Touch(3);
    ASSERT_TRUE(TapArea(0));
    EXPECT_EQ(Dino()->DinoColors, before);
    for (const Played& p : sounds) EXPECT_NE(p.clip, Game()->_PaintClip.get());
}

TEST_F(ColorSceneTest, TheFinishButtonTouchedTwiceEndsTheColouringOnce) {
    Start();
    for (int a = 0; a < 3; ++a) {
        Select(a + 1);
        Touch(a);
    }
    world.Seconds(0.6);
    Transform* guide = Game()->_Tiny->transform();
    const float guideY = guide->position().y;
    Rect r;
    // The rectangle is read once, before the button shrinks, so both taps land on the same spot.
    ASSERT_TRUE(Automation::ObjectScreenRect(Game()->doneButton->gameObject(), r));
    automation->Tap(r.center());
    automation->Tap(r.center());       // while it shrinks
    world.Seconds(0.2);
    Game()->EndAnimation();            // and once more from code: still one end
    world.Seconds(2.5);
    // A second run of the end would lower the guide again, to 3.6 below its start instead of 1.8.
    EXPECT_NEAR(guide->position().y, guideY - 1.8f, 0.02f) << "the guide goes down once";
    EXPECT_TRUE(Game()->Celebration->activeSelf());
    EXPECT_NEAR(Game()->dinoDoneBackground->localScale().x, 15, 1e-3f);
    {
        // Four turned copies of one quarter, whose raster is a quarter of the grown burst's.
        const auto quarters = Game()->dinoDoneBackground->gameObject()->GetComponentsInChildren<SpriteRenderer>();
        ASSERT_EQ(quarters.size(), 4u);
        for (SpriteRenderer* q : quarters) EXPECT_EQ(q->sprite(), quarters[0]->sprite());
        // Each quarter spans half the burst's width, so this is that half in screen pixels at
        // scale 15. The texture may be at most 5% wider than what is shown.
        const float grownHalf = 15 * quarters[0]->sprite()->size().x * Sprite::screenPixelsPerUnit();
        EXPECT_LE(float(quarters[0]->sprite()->texture()->width()), grownHalf * 1.05f);
    }
    // The middle of the dinosaur's drawing has come to the middle of the view.
    const Vector3 centre = Camera::main()->ViewportToWorldPoint({0.5f, 0.5f, 0});
    const Vector3 middle = Dino()->_Outline->transform()->position();
    EXPECT_NEAR(middle.x, centre.x, 0.01f);
    EXPECT_NEAR(middle.y, centre.y, 0.01f);
    EXPECT_TRUE(Screenshot("color_after.png"));
    // Grown over the whole view, the burst hides the scenery and the palette, which are then
    // left undrawn: the frame is the same as with them drawn.
    auto frame = [&] {
        platform.RenderNow();
        std::vector<std::uint32_t> px;
        // Takes every second pixel both ways, 960 by 540 samples of the 1920 by 1080 view.
        for (int y = 0; y < 1080; y += 2)
            for (int x = 0; x < 1920; x += 2) px.push_back(platform.ReadPixel(x, y));
        return px;
    };
    auto* sky = GameObject::Find("Sky")->GetComponent<SpriteRenderer>();
    EXPECT_FALSE(sky->enabled());
    const auto hidden = frame();
    // Switches the covered scenery back on while the burst is still grown, so the next frame can
    // be compared with the one taken without it.
    Game()->HideUnderBurst(false);
    EXPECT_TRUE(sky->enabled());
    EXPECT_TRUE(frame() == hidden);
}

TEST_F(ColorSceneTest, AloneTheSceneColoursAgainAfterTheCelebration) {
    Start();
    for (int a = 0; a < 3; ++a) {
        Select(a + 1);
        Touch(a);
    }
    world.Seconds(0.6);
    ASSERT_TRUE(Run("tap-object ColorDoneButton"));
    // Kept only to compare with the puppet that replaces it.
    Dinosaur* first = Dino();
    world.Seconds(1.5 + 2.5 + 1.2);    // the end, the celebration, its fade
    EXPECT_NE(Dino(), first) << "a fresh puppet for the new colouring";
    EXPECT_TRUE(GameObject::Find("Sky")->GetComponent<SpriteRenderer>()->enabled()) << "drawn again under the shrunk burst";
    EXPECT_FALSE(Game()->endAnimation);
    EXPECT_TRUE(Game()->areasSelected.empty());
    EXPECT_FALSE(DoneShown());
    // The new colouring plays its whole intro again before it is painted.
    world.Seconds(kIntro);
    Select(1);
    Touch(0);
    EXPECT_EQ(Dino()->DinoColors[0], Game()->colors[1]);
    int plays = 0, leaves = 0;
    for (const auto& e : analytics->events) {
        plays += e.name == "minigame_play";
        leaves += e.name == "minigame_leave";
    }
    // The second colouring has started but has not been left, so plays are one ahead of leaves.
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(leaves, 1);
}

// What a child with deuteranopia sees: the palette and the painted dinosaur through the
// simulation, for a look at the picture.
TEST_F(ColorSceneTest, ThePaletteUnderDeuteranopiaPicture) {
    Start();
    for (int a = 0; a < static_cast<int>(Dino()->areaIndexToPart.size()); ++a) {
        Select(a % 8 + 1);
        Touch(a);
    }
    world.Seconds(0.6);
    using namespace colour_vision;
    // Recolours only the swatches, not the other sprites under the palette, and only after the
    // painting is done, so the game itself worked with the true colours.
    for (SpriteRenderer* s : Game()->colorsParent->gameObject()->GetComponentsInChildren<SpriteRenderer>())
        if (s->gameObject()->name() == "Swatch") s->SetColor(Seen(s->color(), Vision::Deuteranopia));
    // The slots are taken by reference, so their tints are overwritten in the skeleton and the
    // next frame draws them.
    for (Slot& s : Dino()->skeleton()->slots()) s.color = Seen(s.color, Vision::Deuteranopia);
    world.Frame();
    EXPECT_TRUE(Screenshot("color_palette_deuteranopia.png"));
}

}  // namespace

namespace {

// --- With the controller: the painted dinosaur's trip towards the feeding scene ---

// The game's persistent root in a stand-in menu (1), the colouring (4), and a stand-in feeding
// scene (5) that, like every scene of the chain, unloads the one it came from.
class ColorHandOverTest : public ColorSceneTest {
protected:
    // The menu is loaded first because it builds the persistent root; the controller must exist,
    // with its species set, before a test loads the colouring scene.
    void SetUp() override {
        ColorSceneTest::SetUp();
        BuildSettings::Register({1, "Intro", nullptr, [](Scene) { BuildPersistentRoot(); }});
        BuildSettings::Register({5, "EatGame", nullptr, [](Scene) {
                                     GameObject::Create("EatGameStandIn");
                                     // Unloading the previous scene here is what puts the
                                     // hand-over to the test: a dinosaur still belonging to the
                                     // colouring scene would go with it.
                                     if (MainGame* g = MainGame::Instance.get()) g->UnloadPreviousScene();
                                 }});
        Load(1, 0.5);
        ASSERT_NE(MainGame::Instance.get(), nullptr);
        // Opened straight from the menu, not warmed up by a puzzle: the intro's unload of the
        // scene before it finds none.
        world.ExpectError("no loaded scene has build index 0");
        // Takes the second species in the list, so at least two must be present.
        species = SO_Dinosaur::LoadAll().at(1);
        // The colouring scene picks its dinosaur from the controller, so this has to be set before
        // Start.
        MainGame::Instance->_dinoData = species;
    }
    const SO_Dinosaur* species = nullptr;
};

TEST_F(ColorHandOverTest, TheDinosaurPaintedByTouchReachesTheControllerWithItsColours) {
    Start();
    // This pointer is used after the colouring scene is unloaded, which works only because the
    // puppet is moved under the controller first.
    Dinosaur* painted = Dino();
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(Game()->DinoData, species) << "the controller's species is coloured";
    const int n = static_cast<int>(painted->areaIndexToPart.size());
    ASSERT_GE(n, 3);

    // A bot paints every area with a different colour, touching the palette and the dinosaur.
    std::vector<Color> want;
    for (int area = 0; area < n; ++area) {
        const int colour = area % 8 + 1;
        ASSERT_TRUE(Run("tap-object Color" + std::to_string(colour)));
        ASSERT_TRUE(TapArea(area)) << "area " << area;
        // Remembers the expected colours by value, because the game that holds the palette is gone
        // by the time they are compared.
        want.push_back(Game()->colors[static_cast<std::size_t>(colour)]);
        world.Seconds(0.15);
    }
    world.Seconds(0.5);
    ASSERT_TRUE(Run("tap-object ColorDoneButton"));
    // In all 1.3 s, which leaves 0.3 s beyond the wait before the hand-over.
    world.Seconds(0.2 + 1.1);
    MainGame* mg = MainGame::Instance.get();
    ASSERT_EQ(mg->_dinoPainted.get(), painted->gameObject()) << "handed over after the 1000 ms wait";
    // Being a child of the persistent root is what carries the puppet across the change of scene.
    EXPECT_EQ(painted->transform()->parent(), mg->transform());

    // The celebration warms up the feeding scene; when it closes the chain moves on.
    ASSERT_TRUE(world.RunUntil([] { return SceneManager::GetActiveScene().buildIndex() == 5; }, 6));
    // The feeding scene becomes active before the old one is fully unloaded, so the check below
    // allows time for that.
    world.Seconds(2.5);
    EXPECT_FALSE(SceneManager::GetSceneByBuildIndex(4).isLoaded()) << "the colouring scene is gone";
    ASSERT_TRUE(mg->_dinoPainted) << "the painted dinosaur outlived its scene";
    EXPECT_EQ(mg->_dinoPainted.get(), painted->gameObject());
    EXPECT_EQ(painted->transform()->parent(), mg->transform());
    ASSERT_GE(painted->DinoColors.size(), static_cast<std::size_t>(n));
    // Stored colours and drawn tints are compared again after the move, as either could be lost or
    // reset on the way.
    for (int area = 0; area < n; ++area) {
        EXPECT_EQ(painted->DinoColors[static_cast<std::size_t>(area)], want[static_cast<std::size_t>(area)]) << "area " << area;
        EXPECT_EQ(SlotTint(painted, area), want[static_cast<std::size_t>(area)]) << "area " << area;
    }

    // The minigame's two events name the controller's species.
    bool play = false, leave = false;
    for (const auto& e : analytics->events) {
        // Reads a text parameter of the event; one that is absent or of another type comes back as
        // an empty string instead of stopping the test.
        auto text = [&](const char* key) {
            const auto* p = e.Find(key);
            const auto* v = p ? std::get_if<std::string>(&p->value) : nullptr;
            return v ? *v : std::string();
        };
        // Only the colouring's own events are looked at, and both flags start false, so an event
        // that was not sent fails the test just as a wrong name does.
        if (e.name == "minigame_play" && text("minigame_name") == "color") play = text("dinosaurs_name") == species->Name;
        if (e.name == "minigame_leave" && text("minigame_name") == "color") leave = text("dinosaurs_name") == species->Name;
    }
    EXPECT_TRUE(play);
    EXPECT_TRUE(leave);
}

}  // namespace
