// The feeding at the end of the chain, with the whole game registered: the persistent root of
// the main menu plays a species, the painted dinosaur is handed over as the colouring leaves
// it, a finger offers a wrong food and then the right one, the unlock card shows, and the
// dinosaur is still in the collection after the game is started again on the same user folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Context.h"
#include "engine/render/Camera.h"
#include "engine/storage/Preferences.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/Dinosaur.h"
#include "game/eat/EatGame.h"
#include "game/eat/FoodOption.h"
#include "game/scenes/GameScenes.h"
#include "game/shell/MainGame.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

class FeedingEndToEndTest : public testing_support::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Preferences::Open(world.userDir() + "/prefs.bin");
        RegisterGameScenes();
    }
    Vector2 Screen(Vector3 w) const { return Camera::main()->WorldToScreenPoint(w); }
    // A finger carries the food from its place to the bowl and lets go there.
    void Offer(const char* food) {
        GameObject* g = GameObject::Find(food);
        ASSERT_NE(g, nullptr) << food;
        automation->Drag(Screen(g->transform()->position()), Screen(EatGame::Instance->_FoodDestination->position()), 0.5);
    }
    static const DinoHabitat* HabitatOf(const PlayerData& data, int id) {
        for (const DinoHabitat& h : data._dinoHabitats)
            if (h.id == id) return &h;
        return nullptr;
    }
};

TEST_F(FeedingEndToEndTest, AWrongFoodIsRefusedTheRightOneUnlocksAndTheDinosaurStaysSaved) {
    Load(1, 1.0);  // the main menu brings the persistent root
    MainGame* main = MainGame::Instance.get();
    ASSERT_NE(main, nullptr);
    const SO_Dinosaur* fishEater = nullptr;
    for (const SO_Dinosaur* d : SO_Dinosaur::LoadAll())
        if (d->Diet == DinoDiet::Fish) fishEater = d;
    ASSERT_NE(fishEater, nullptr);
    main->_dinoData = fishEater;

    // As the colouring scene leaves it: alive, painted and kept under the controller.
    GameObject* painted = GameObject::Instantiate(*fishEater->DinoPrefab.get(), main->transform());
    auto* puppet = painted->GetComponent<Dinosaur>();
    puppet->InitForColorGame(fishEater->Roar);
    const std::vector<Color> colors{Color(1.0f, 0.55f, 0.2f, 1), Color(0.35f, 0.8f, 0.45f, 1), Color(0.95f, 0.85f, 0.3f, 1)};
    for (int i = 0; i < static_cast<int>(colors.size()); ++i) puppet->PaintArea(i, colors[i]);
    puppet->MakeDinoAlive(0);
    painted->SetActive(false);
    main->_dinoPainted = painted;
    world.ExpectError("no loaded scene has build index");  // no warm-up left a scene behind

    SceneManager::LoadSceneAsync(5);
    world.Seconds(4.5);
    ASSERT_NE(EatGame::Instance, nullptr);
    EXPECT_EQ(EatGame::Instance->_Dinosaur.get(), puppet) << "the painted dinosaur is the one fed";
    EXPECT_TRUE(Screenshot("feeding.png"));

    Offer("Food0_Meat");
    world.Seconds(0.7);
    EXPECT_TRUE(Screenshot("feeding_meat_in_bowl.png"));
    world.Seconds(0.9);
    EXPECT_TRUE(Screenshot("feeding_refused.png"));
    world.Seconds(EatGame::Instance->dislikeTime - 0.5 + 2.2);
    EXPECT_FALSE(main->playerData->HasAnyDino()) << "the meat was refused";
    GameObject* meat = GameObject::Find("Food0_Meat");
    EXPECT_FALSE(meat->GetComponent<FoodOption>()->_inBowl);

    Offer("Food4_Fish");
    world.Seconds(1.2);
    EXPECT_TRUE(Screenshot("feeding_eating.png"));
    world.Seconds(4.5);
    ASSERT_NE(EatGame::Instance->CanvasUnlock, nullptr);
    EXPECT_TRUE(EatGame::Instance->CanvasUnlock->gameObject()->activeInHierarchy());
    EXPECT_TRUE(Screenshot("unlock_card.png"));

    // Stored under the species with the painted colours, newest first.
    const std::string stored = Preferences::GetString(PlayerData::kKey);
    auto habitats = PlayerData::FromJson(stored);
    ASSERT_TRUE(habitats.has_value()) << stored;
    PlayerData now;
    const DinoHabitat* h = HabitatOf(now, fishEater->ID);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->dinos.size(), 1u);
    EXPECT_NEAR(h->dinos[0].Colors()[0].g, 0.55f, 1e-4f);
    ASSERT_TRUE(Preferences::Save());

    // Started again: a new engine on the same user folder reads the same collection.
    const std::string prefs = Preferences::path();
    {
        Context restarted;
        Preferences::Open(prefs);
        PlayerData again;
        const DinoHabitat* back = HabitatOf(again, fishEater->ID);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->dinos.size(), 1u);
        const std::vector<Color> kept = back->dinos[0].Colors();
        ASSERT_GE(kept.size(), colors.size());
        for (std::size_t i = 0; i < colors.size(); ++i) {
            EXPECT_NEAR(kept[i].r, colors[i].r, 1e-4f);
            EXPECT_NEAR(kept[i].g, colors[i].g, 1e-4f);
            EXPECT_NEAR(kept[i].b, colors[i].b, 1e-4f);
        }
        EXPECT_TRUE(again.HasAnyDino());
        Preferences::Close();
    }
}

}  // namespace
