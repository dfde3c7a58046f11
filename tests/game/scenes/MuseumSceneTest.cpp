// The museum and the close-up as built for the game, with the persistent controller: the
// carousel around the habitat with dinosaurs, swipes and slow drags, taps against drags, the
// saved dinosaurs on the habitat's puppets, the closed habitat's answer and the close-up's
// colours.
#include "game/scenes/MuseumScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/storage/Preferences.h"
#include "game/characters/CanvasUnlock.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "game/inspect/Inspect.h"
#include "game/museum/Bioma.h"
#include "game/museum/CameraDrag.h"
#include "game/museum/Museum.h"
#include "game/scenes/InspectScene.h"
#include "game/scenes/MuseumContent.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/MainGame.h"
#include "tests/support/InputDriver.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

constexpr double kOpen = 2.0;  // the camera's slide-in is over

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1}, kPink{1, 0.5f, 0.8f, 1};

class MuseumSceneTest : public testing_support::SceneTest {
protected:
    MainGame* game = nullptr;

    void SetUp() override {
        SceneTest::SetUp();
        DinoTemplates::RegisterAll();
        RegisterMuseumScene();
        RegisterInspectScene();
        BuildSettings::Register({1, "Intro", nullptr, [](Scene) { BuildPersistentRoot(); }});
        Load(1, 0.2);
        game = MainGame::Instance.get();
        ASSERT_NE(game, nullptr);
        ASSERT_GE(SO_Dinosaur::LoadAll().size(), 3u);
    }
    static const SO_Dinosaur* Species(int id) {
        for (const SO_Dinosaur* d : SO_Dinosaur::LoadAll())
            if (d->ID == id) return d;
        return nullptr;
    }
    void Save(int id, Color c) { game->playerData->AddDino(id, {c, kWhite, c}); }
    void OpenMuseum() { Load(6, kOpen); }
    static Museum* M() { return Museum::Instance.get(); }
    static float CameraX() { return Camera::main()->transform()->position().x; }
    static float X(const std::string& name) {
        GameObject* g = testing_support::InputDriver::Find(name);
        return g ? g->transform()->position().x : NAN;
    }
    static bool Active(const std::string& name) {
        GameObject* g = testing_support::InputDriver::Find(name);
        return g && g->activeInHierarchy();
    }
    int CurrentId() const { return M() && M()->GetCurrentBioma() ? M()->GetCurrentBioma()->ID : -1; }
    // A finger across the middle of the view; quick enough to be a swipe, or slow.
    void Swipe(float dx, double seconds = 0.1) {
        Run("drag " + std::to_string(960 - dx / 2) + " 540 " + std::to_string(960 + dx / 2) + " 540 " + std::to_string(seconds));
        world.Seconds(1.2);  // the glide to the current habitat
    }
    static constexpr Color kWhite{1, 1, 1, 1};
};

TEST_F(MuseumSceneTest, OpensOnTheHabitatWithDinosaursBetweenClosedNeighbours) {
    Save(1, kRed);
    OpenMuseum();
    ASSERT_NE(M(), nullptr);
    EXPECT_EQ(CurrentId(), 1);
    EXPECT_TRUE(Active("Bioma1"));
    EXPECT_NEAR(X("Bioma1"), CameraX(), 1e-3f) << "the camera came back to the habitat after its slide-in";
    const float width = M()->GetCurrentBioma()->FloorWidth();
    ASSERT_GT(width, 10);
    EXPECT_NEAR(X("BiomaClosed2"), X("Bioma1") + width, 1e-3f) << "closed 2 on the right";
    EXPECT_NEAR(X("BiomaClosed0"), X("Bioma1") - width, 1e-3f) << "closed 0 on the left";
    // Each closed habitat shows its own species' silhouette and nothing else.
    EXPECT_TRUE(Active("Museum/Carrusel/BiomaClosed2/Shapes/Shape2"));
    EXPECT_FALSE(Active("Museum/Carrusel/BiomaClosed2/Shapes/Shape0"));
    EXPECT_TRUE(Active("Museum/Carrusel/BiomaClosed0/Shapes/Shape0"));
    // Parallax: the centred habitat's layers rest at 0; the one to the right shifts its layers
    // to the left, the near one more than the far one.
    auto* open = testing_support::InputDriver::FindComponent<Bioma>("Museum/Carrusel/Bioma1");
    auto* right = testing_support::InputDriver::FindComponent<Bioma>("Museum/Carrusel/BiomaClosed2");
    ASSERT_TRUE(open && right);
    EXPECT_NEAR(open->Inside->localPosition().x, 0, 1e-3f);
    EXPECT_NEAR(open->Far->localPosition().x, 0, 1e-3f);
    EXPECT_LT(right->Inside->localPosition().x, right->Far->localPosition().x);
    EXPECT_LT(right->Far->localPosition().x, 0);
    // One saved dinosaur wakes one puppet.
    EXPECT_TRUE(Active("MuseumDino1_0"));
    EXPECT_FALSE(Active("MuseumDino1_1"));
}

TEST_F(MuseumSceneTest, SwipesGoRoundTheCarouselBothWaysAndASlowDragSnapsBack) {
    Save(1, kRed);
    OpenMuseum();
    const int last = static_cast<int>(M()->biomas.size()) - 1;
    struct Case {
        float dx;
        double seconds;
        int expect;
    } cases[] = {
        {-900, 0.1, 2},      // finger to the left: the next habitat
        {900, 0.1, 1},
        {900, 0.1, 0},
        {900, 0.1, last},    // back past the first: the last
        {-900, 0.1, 0},      // past the last: the first
        {-900, 0.1, 1},
        {-300, 1.5, 1},      // slow: snaps back
        {300, 1.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " in " + std::to_string(c.seconds) + " s");
        Swipe(c.dx, c.seconds);
        EXPECT_EQ(CurrentId(), c.expect);
        EXPECT_NEAR(CameraX(), M()->GetCurrentBioma()->transform()->position().x, 1e-2f) << "the camera rests on it";
        // Only the current habitat and its two neighbours are out.
        int active = 0;
        for (const auto& b : M()->biomas) active += b->gameObject()->activeSelf() ? 1 : 0;
        EXPECT_EQ(active, 3);
    }
}

// The pictures of a habitat (floor, near and far layers) by whether they are up: all, none, or
// some (-1).
int PicturesUp(const Bioma& b) {
    std::vector<SpriteRenderer*> pictures;
    for (Transform* layer : {b.Far.get(), b.Inside.get()})
        for (SpriteRenderer* r : layer->gameObject()->GetComponentsInChildren<SpriteRenderer>(true)) pictures.push_back(r);
    pictures.push_back(b.floor.get());
    int up = 0;
    for (SpriteRenderer* r : pictures) up += r->sprite()->rasterReady() ? 1 : 0;
    return up == static_cast<int>(pictures.size()) ? 1 : up == 0 ? 0 : -1;
}

bool Cached(const std::string& art) {
    for (const auto& e : TextureCache::Entries())
        if (e.key.find(art) != std::string::npos) return true;
    return false;
}

// Only the current habitat and its neighbours keep their pictures: the prepare made only
// theirs, a habitat coming next to the current one makes its own, and one left further
// behind lets go of them, so its art leaves the cache.
TEST_F(MuseumSceneTest, OnlyTheHabitatsNearTheCurrentOneKeepTheirPictures) {
    Save(1, kRed);
    Save(4, kGreen);
    MuseumContent::Habitat one, four;
    ASSERT_TRUE(MuseumContent::LoadHabitat(Species(1)->Bioma.name, one));
    ASSERT_TRUE(MuseumContent::LoadHabitat(Species(4)->Bioma.name, four));
    game->_dinoData = Species(1);   // just played: the museum opens on it, not on the last open one
    OpenMuseum();
    ASSERT_EQ(CurrentId(), 1);
    EXPECT_FALSE(Cached(four.floor.art)) << "a far habitat's pictures were made ahead";
    const int n = static_cast<int>(M()->biomas.size());
    ASSERT_GE(n, 5);
    auto expectNearOnly = [&] {
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("habitat " + std::to_string(i));
            EXPECT_EQ(PicturesUp(*M()->biomas[static_cast<std::size_t>(i)]), Museum::Distance(i, M()->currentBiomaIndex, n) <= 1 ? 1 : 0);
        }
    };
    expectNearOnly();
    std::weak_ptr<Texture> floorOfOne = testing_support::InputDriver::FindComponent<Bioma>("Museum/Carrusel/Bioma1")->floor->sprite()->texture();
    ASSERT_FALSE(floorOfOne.expired());
    for (int k = 0; k < 2; ++k) {
        Swipe(-900);   // on to 2, then 3: habitat 1 is left two behind
        expectNearOnly();
    }
    ASSERT_EQ(CurrentId(), 3);
    EXPECT_TRUE(Cached(four.floor.art)) << "habitat 4 came next to the current one";
    world.Seconds(0.5);
    EXPECT_TRUE(floorOfOne.expired()) << "habitat 1's floor stayed after it was left behind";
    EXPECT_FALSE(Cached(one.floor.art));
    Swipe(900);    // back to 2: habitat 1 shows its pictures again
    expectNearOnly();
    if (std::getenv("DM_SHOTS")) Screenshot("museum_back_1920x1080.png");
}

TEST_F(MuseumSceneTest, ASwipeAgainstTheCameraSideOfTheHabitatDoesNotSwitch) {
    Save(1, kRed);
    OpenMuseum();
    CameraDrag* drag = CameraDrag::Instance.get();
    ASSERT_NE(drag, nullptr);
    const float centre = X("Bioma1");
    struct Case {
        float cameraOffset, delta;
        int expect;
    } cases[] = {{-1, -120, 1}, {1, -120, 2}, {1, 120, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraOffset);
        M()->SetCurrentBioma(1);
        Transform* cam = Camera::main()->transform();
        cam->SetPosition({centre + c.cameraOffset, 0, cam->position().z});
        drag->dragDelta = {c.delta, c.delta, c.delta};
        PointerEventData e;
        e.delta = {c.delta, 0};
        drag->OnEndDrag(e);
        EXPECT_EQ(CurrentId(), c.expect);
        world.Seconds(1.2);
    }
}

TEST_F(MuseumSceneTest, ATapOpensTheCloseUpButNotAtTheEndOfADrag) {
    Save(1, kRed);
    OpenMuseum();
    Bioma* bioma = M()->GetCurrentBioma();
    PointerEventData e;
    e.position = {960, 540};
    bioma->OnBeginDrag(e);
    bioma->OnPointerClick(e);
    world.Seconds(0.3);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 6) << "a drag under way is not a tap";
    bioma->OnEndDrag(e);
    world.Seconds(1.2);

    Run("tap 960 540");
    world.Seconds(0.5);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 7);
    EXPECT_EQ(game->_dinoData, Species(1));
}

TEST_F(MuseumSceneTest, AClosedHabitatAnswersATapWithAWobbleAndStaysInTheMuseum) {
    Save(1, kRed);
    OpenMuseum();
    Swipe(-900);
    ASSERT_EQ(CurrentId(), 2);
    Bioma* closed = M()->GetCurrentBioma();
    ASSERT_TRUE(closed->locked);
    int answers = 0;
    closed->LockedTapped.Add([&answers] { ++answers; });
    Run("tap 960 540");
    world.Seconds(0.2);
    EXPECT_EQ(answers, 1);
    EXPECT_NE(closed->wobble->localEulerAngles().z, 0.0f) << "it wobbles";
    world.Seconds(1);
    EXPECT_NEAR(closed->wobble->localEulerAngles().z, 0.0f, 1e-3f) << "and settles";
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 6);
}

// The unlock card has the museum's art made while it is up; without that step (or when it made
// nothing) the museum makes its own: the same habitats, every picture drawn.
TEST_F(MuseumSceneTest, TheMuseumIsWholeWhetherItsArtWasMadeAheadOrNot) {
    Save(0, kRed);
    Save(0, kGreen);
    const SceneDefinition real = *BuildSettings::Find(6);
    struct Way { const char* name; std::function<void()> prepare; bool ahead; };
    const Way ways[] = {{"made ahead", real.prepare, true}, {"no prepare step", nullptr, false},
                        {"a prepare step that made nothing", [] {}, true}};
    std::size_t pictures = 0;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        SceneDefinition def = real;
        def.prepare = w.prepare;
        BuildSettings::Register(def);
        Load(1, 0.2);
        if (w.ahead) SceneManager::PrepareSceneAsync(6);
        OpenMuseum();
        ASSERT_EQ(CurrentId(), 0);
        EXPECT_TRUE(Active(MuseumNames::Puppet(0, 1)));
        const auto shown = GameObject::FindObjectsOfType<SpriteRenderer>();
        for (const SpriteRenderer* r : shown) EXPECT_TRUE(r->sprite()) << r->gameObject()->name() << " has no picture";
        if (pictures == 0) pictures = shown.size();
        EXPECT_EQ(shown.size(), pictures);
        EXPECT_GT(pictures, 10u);
    }
}

TEST_F(MuseumSceneTest, FourSavedDinosaursWakeFourPuppetsTheNewestOnTheFirst) {
    for (Color c : {kPink, kRed, kGreen, kBlue, kYellow}) Save(0, c);  // five: the oldest goes
    OpenMuseum();
    EXPECT_EQ(CurrentId(), 0);
    if (std::getenv("DM_SHOTS")) Screenshot("museum_four_1920x1080.png");
    const Color newestFirst[] = {kYellow, kBlue, kGreen, kRed};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(Active(MuseumNames::Puppet(0, k)));
        auto* dino = testing_support::InputDriver::FindComponent<Dinosaur>(MuseumNames::Puppet(0, k));
        ASSERT_NE(dino, nullptr);
        ASSERT_FALSE(dino->DinoColors.empty());
        EXPECT_EQ(dino->DinoColors[0], newestFirst[k]);
    }
}

TEST_F(MuseumSceneTest, TheCloseUpShowsTheNewestColoursAndOnlyTheSpeciesAskedFor) {
    for (Color c : {kRed, kGreen, kBlue}) Save(0, c);
    Save(2, kYellow);
    OpenMuseum();

    auto shown = [](int& sets) -> Dinosaur* {
        GameObject* placeholder = testing_support::InputDriver::Find("InspectPrefabPlaceholder");
        sets = placeholder ? placeholder->transform()->childCount() : 0;
        auto* view = placeholder ? placeholder->GetComponentInChildren<DinoInspect>() : nullptr;
        return view ? view->dinosaur.get() : nullptr;
    };
    int sets = 0;
    game->LoadInspect(Species(0));
    world.Seconds(0.5);
    Dinosaur* dino = shown(sets);
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(dino->DinoColors[0], kBlue) << "the newest of three";

    // Closed, the museum is back on the habitat that was inspected.
    game->CloseInspect();
    world.Seconds(1.0);
    ASSERT_EQ(SceneManager::GetActiveScene().buildIndex(), 6);
    world.Seconds(kOpen);
    EXPECT_EQ(CurrentId(), 0);
    EXPECT_NEAR(CameraX(), X("Bioma0"), 1e-3f);

    game->LoadInspect(Species(2));
    world.Seconds(0.5);
    dino = shown(sets);
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(sets, 1);
    auto* view = testing_support::InputDriver::Find("InspectPrefabPlaceholder")->GetComponentInChildren<DinoInspect>();
    EXPECT_EQ(view->_dinoData, Species(2));
    EXPECT_EQ(dino->DinoColors[0], kYellow);
}

// The whole loop with what exists of it: two species played and saved through the controller,
// the unlock card's museum button, swipes between the two habitats, a close-up and back, and a
// restart that finds the same dinosaurs in the same colours in the saved file.
class MuseumEndToEndTest : public MuseumSceneTest {
protected:
    std::string prefs;
    void SetUp() override {
        prefs = world.userDir() + "/prefs.bin";
        Preferences::Open(prefs);
        RegisterCharacterTemplates();
        MuseumSceneTest::SetUp();
    }
    // A painted puppet of the controller's species, saved as the feeding scene saves it.
    void PlayAndSave(int id, const std::vector<Color>& paint) {
        game->_dinoData = Species(id);
        GameObject* g = GameObject::Instantiate(*Species(id)->DinoPrefab.get());
        auto* dino = g->GetComponent<Dinosaur>();
        dino->InitForMuseum(nullptr);
        for (std::size_t a = 0; a < paint.size(); ++a) dino->PaintArea(static_cast<int>(a), paint[a]);
        game->SaveDino(dino);
        DestroyImmediate(g);
    }
    static std::vector<Color> Shown(const std::string& puppet) {
        auto* dino = testing_support::InputDriver::FindComponent<Dinosaur>(puppet);
        return dino && dino->gameObject()->activeInHierarchy() ? dino->DinoColors : std::vector<Color>{};
    }
    static std::vector<Color> Head(std::vector<Color> c, std::size_t n) {
        c.resize(std::min(c.size(), n));
        return c;
    }
};

TEST_F(MuseumEndToEndTest, TwoGamesSavedThenTheMuseumTheCloseUpAndARestart) {
    const std::vector<Color> rory{kRed, kYellow, kGreen}, finn{kBlue, kPink, kYellow};
    PlayAndSave(0, rory);
    PlayAndSave(1, finn);

    // The unlock card of the second game takes the child to the museum.
    GameObject* card = GameObject::Instantiate(*Resources::LoadTemplate("CanvasUnlock"));
    card->SetActive(true);
    card->GetComponent<CanvasUnlock>()->Init(Species(1)->UnlockImage.get(), finn, Species(1)->Name, Species(1)->Roar);
    world.Seconds(0.5);
    ASSERT_TRUE(Run("tap-object MuseumButton"));
    world.Seconds(1.5 + kOpen);
    ASSERT_EQ(SceneManager::GetActiveScene().buildIndex(), 6);
    EXPECT_EQ(CurrentId(), 1) << "it opens on the species just played";
    EXPECT_EQ(Head(Shown("MuseumDino1_0"), 3), finn);
    if (std::getenv("DM_SHOTS")) Screenshot("museum_open_1920x1080.png");

    // Swipes between the two habitats, and round to a closed one.
    Swipe(900);
    EXPECT_EQ(CurrentId(), 0);
    EXPECT_EQ(Head(Shown("MuseumDino0_0"), 3), rory);
    Swipe(900);
    EXPECT_EQ(CurrentId(), static_cast<int>(M()->biomas.size()) - 1) << "round to the last species, still closed";
    EXPECT_TRUE(M()->GetCurrentBioma()->locked);
    if (std::getenv("DM_SHOTS")) Screenshot("museum_closed_1920x1080.png");
    Swipe(-900);
    ASSERT_EQ(CurrentId(), 0);

    // A tap opens the close-up; its close button brings the child back to the same habitat.
    Run("tap 960 540");
    world.Seconds(0.8);
    ASSERT_EQ(SceneManager::GetActiveScene().buildIndex(), 7);
    auto* view = testing_support::InputDriver::Find("InspectPrefabPlaceholder")->GetComponentInChildren<DinoInspect>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->_dinoData, Species(0));
    EXPECT_EQ(Head(view->dinosaur->DinoColors, 3), rory);
    if (std::getenv("DM_SHOTS")) Screenshot("inspect_1920x1080.png");
    ASSERT_TRUE(Run("tap-object CloseInspectButton"));
    world.Seconds(0.8 + kOpen);
    ASSERT_EQ(SceneManager::GetActiveScene().buildIndex(), 6);
    EXPECT_EQ(CurrentId(), 0);
    EXPECT_NEAR(CameraX(), X("Bioma0"), 1e-3f);

    // A restart: the controller goes, the store is read again from the file.
    DestroyImmediate(game->gameObject());
    Preferences::Close();
    Preferences::Open(prefs);
    if (const char* dir = std::getenv("DM_SHOTS")) {  // a user folder for trying the museum by hand
        std::filesystem::create_directories(std::string(dir) + "/museum-user");
        std::filesystem::copy_file(prefs, std::string(dir) + "/museum-user/prefs.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Load(1, 0.2);
    game = MainGame::Instance.get();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->playerData->HasAnyDino());
    game->LoadMuseum();
    world.Seconds(2.2 + kOpen);
    ASSERT_EQ(SceneManager::GetActiveScene().buildIndex(), 6);
    EXPECT_EQ(CurrentId(), 1) << "no species in play: the last habitat with dinosaurs";
    EXPECT_EQ(Head(Shown("MuseumDino1_0"), 3), finn);
    EXPECT_EQ(Head(Shown("MuseumDino0_0"), 3), rory) << "its neighbour on the left";
}

// Opened alone (tools, a scene run by itself) the museum reads the saved collection itself and
// brings its own drag surface; the close-up shows the first species as it comes.
class MuseumAloneTest : public testing_support::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        DinoTemplates::RegisterAll();
        RegisterMuseumScene();
        RegisterInspectScene();
    }
};

TEST_F(MuseumAloneTest, ShowsTheSavedCollectionAndSwipesWithoutTheController) {
    PlayerData().AddDino(2, {kRed});
    Load(6, kOpen);
    ASSERT_EQ(MainGame::Instance.get(), nullptr);
    Museum* museum = Museum::Instance.get();
    ASSERT_NE(museum, nullptr);
    ASSERT_NE(museum->GetCurrentBioma(), nullptr);
    EXPECT_EQ(museum->GetCurrentBioma()->ID, 2);
    EXPECT_FALSE(museum->GetCurrentBioma()->locked);
    Run("drag 1400 540 500 540 0.1");
    world.Seconds(1.2);
    EXPECT_EQ(museum->GetCurrentBioma()->ID, 3 % static_cast<int>(museum->biomas.size())) << "the next habitat";
    EXPECT_TRUE(museum->GetCurrentBioma()->locked);
}

TEST_F(MuseumAloneTest, TheCloseUpShowsTheFirstSpeciesUnpainted) {
    Load(7, 0.5);
    GameObject* placeholder = testing_support::InputDriver::Find("InspectPrefabPlaceholder");
    ASSERT_NE(placeholder, nullptr);
    auto* view = placeholder->GetComponentInChildren<DinoInspect>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->_dinoData->ID, 0);
    ASSERT_NE(view->dinosaur, nullptr);
    for (const Color& c : view->dinosaur->DinoColors) EXPECT_EQ(c, Color(1, 1, 1, 1));
}

}  // namespace
