// The species' puppet templates and their content: areas, moods, wiring and touch areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/input/Collider2D.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

struct DinoTemplatesTest : ::testing::TestWithParam<std::string> {
    testing_support::TestWorld world;
    void SetUp() override { DinoTemplates::RegisterAll(); }
    GameObject* Make(const std::string& name) {
        const Template* t = Resources::LoadTemplate(name);
        EXPECT_NE(t, nullptr) << name;
        return t ? GameObject::Instantiate(*t) : nullptr;
    }
};

}  // namespace

TEST_P(DinoTemplatesTest, PuppetHasFourToSixDistinctAreasAndEveryMood) {
    PuppetAsset asset = PuppetLibrary::Load(GetParam());
    ASSERT_TRUE(asset);
    // Tags without gaps from Part1; no slot carries two tags (Part1 inside Part10 and so on).
    int areas = 0;
    while (true) {
        std::string tag = "Part" + std::to_string(areas + 1);
        bool any = false;
        for (const SlotData& s : asset.data->slots) any = any || s.name.find(tag) != std::string::npos;
        if (!any) break;
        ++areas;
    }
    EXPECT_GE(areas, 4);
    EXPECT_LE(areas, 6);
    for (const SlotData& s : asset.data->slots) {
        int tags = 0;
        for (int k = 1; k <= 19; ++k) tags += s.name.find("Part" + std::to_string(k)) != std::string::npos;
        EXPECT_LE(tags, 1) << s.name;
        EXPECT_TRUE(asset.art->quads[&s - asset.data->slots.data()].visible) << s.name << " has no picture";
    }
    auto mood = AnimatorController::Load(DinoTemplates::kMoodController);
    ASSERT_TRUE(mood);
    for (const AnimatorState& st : mood->states) {
        if (!st.animation.empty()) {
            EXPECT_TRUE(asset.data->FindAnimation(st.animation)) << st.animation;
        }
        for (const AnimatorMotion& m : st.motions) EXPECT_TRUE(asset.data->FindAnimation(m.animation)) << m.animation;
    }
    for (const char* trigger : {"idle", "happy", "eat", "dislike", "dead"})
        EXPECT_NE(std::find(mood->triggers.begin(), mood->triggers.end(), trigger), mood->triggers.end()) << trigger;
}

TEST_P(DinoTemplatesTest, PrefabIsWiredForEverySetting) {
    GameObject* g = Make(DinoTemplates::PrefabName(GetParam()));
    ASSERT_TRUE(g);
    auto* d = g->GetComponent<Dinosaur>();
    ASSERT_TRUE(d);
    world.Frame();
    ASSERT_TRUE(d->skeletonRenderer);
    EXPECT_EQ(d->_Animator.get(), d->skeletonRenderer->GetComponent<Animator>());
    EXPECT_EQ(g->GetComponentInChildren<MeshRenderer>(), d->skeletonRenderer.get());
    ASSERT_TRUE(d->_GroundShadow && d->_Bowl && d->Roar);
    EXPECT_TRUE(d->_GroundShadow->GetComponentInChildren<SpriteRenderer>(true)->sprite());
    EXPECT_TRUE(d->_Bowl->parent()->GetComponent<SpriteRenderer>()->sprite());
    // The colouring's parts (pictures of the lifeless pose, touch areas) come with the
    // colouring only: the feeding, the museum and the close-up never show them.
    EXPECT_FALSE(d->_Outline || d->_Shadow || d->_ColorAreas);

    d->InitForColorGame(nullptr);
    ASSERT_TRUE(d->_Outline && d->_Shadow && d->_ColorAreas);
    EXPECT_TRUE(d->_Outline->sprite());
    EXPECT_TRUE(d->_Shadow->GetComponent<SpriteRenderer>()->sprite());
    EXPECT_EQ(d->_ColorAreas->childCount(), static_cast<int>(d->areaIndexToPart.size()));
    const int children = g->transform()->childCount();
    d->InitForColorGame(nullptr);   // once only
    EXPECT_EQ(g->transform()->childCount(), children);
    world.Seconds(0.5);
    EXPECT_EQ(d->_Animator->currentState(), "dead");
}

// In the lifeless pose every touch area answers for its own part, and where parts overlap the
// one drawn on top wins: the belly (or frill, or horn) over the body behind it.
TEST_P(DinoTemplatesTest, TouchAreasFollowThePartsTheChildSees) {
    GameObject* g = Make(DinoTemplates::PrefabName(GetParam()));
    ASSERT_TRUE(g);
    auto* d = g->GetComponent<Dinosaur>();
    d->InitForColorGame(nullptr);
    world.Seconds(1);  // settled in the lifeless pose
    Skeleton& sk = *d->skeleton();
    const auto& quads = d->skeletonRenderer->puppet().asset().art->quads;
    Affine2 toWorld = d->skeletonRenderer->skeletonToWorld();
    int checked = 0;
    for (const auto& [area, tag] : d->areaIndexToPart) {
        // The topmost slot of this area, probed at its centre.
        for (int i = static_cast<int>(sk.slots().size()) - 1; i >= 0; --i) {
            const Slot& s = sk.slots()[i];
            if (s.name().find(tag) == std::string::npos) continue;
            const PartQuad& q = quads[i];
            Vector2 c;
            for (int k = 0; k < q.count; ++k) c += q.corners[k] / float(q.count);
            Vector2 w = toWorld.Apply(sk.bones()[s.bone].world.Apply(c));
            // Nothing drawn below the probed part may take the touch; a part drawn over it may.
            Collider2D* hit = Physics2D::OverlapPoint(w);
            ASSERT_TRUE(hit) << s.name();
            int hitSlot = sk.data().FindSlot(hit->gameObject()->name());
            EXPECT_GE(hitSlot, i) << s.name() << " lost its touch to " << hit->gameObject()->name();
            if (hitSlot == i) {
                EXPECT_EQ(hit->transform()->parent()->GetSiblingIndex(), area) << s.name();
                ++checked;
            }
            break;
        }
    }
    EXPECT_GE(checked, 3);
}

TEST_P(DinoTemplatesTest, UnlockPictureIsAPaintableCanvasPuppet) {
    GameObject* g = Make(DinoTemplates::UnlockName(GetParam()));
    ASSERT_TRUE(g);
    auto* d = g->GetComponentInChildren<Dinosaur>();
    ASSERT_TRUE(d);
    const std::vector<Color> colors{Color(1, 0, 0, 1), Color(0, 1, 0, 1)};
    d->InitForUnlockCanvas(&colors);
    ASSERT_TRUE(d->skeletonGraphic);
    EXPECT_EQ(d->Skeleton.get(), d->skeletonGraphic.get());
    EXPECT_GE(d->DinoColors.size(), 4u);
    EXPECT_EQ(d->DinoColors[1], colors[1]);
    for (const Slot& s : d->skeleton()->slots())
        if (s.name().find("Part1") != std::string::npos) {
            EXPECT_EQ(s.color, colors[0]) << s.name();
        }
}

namespace {
const std::string kPuppets[] = {"rex", "sail", "trike", "neck", "wing", "crest"};
}  // namespace

INSTANTIATE_TEST_SUITE_P(Species, DinoTemplatesTest, ::testing::ValuesIn(kPuppets));

// The table above is written out so each species gets its own test names; a species added to
// the content without it would go unchecked.
TEST(DinoTemplatesTable, NamesThePuppetOfEveryShippedSpecies) {
    testing_support::TestWorld world;
    for (const PuppetPlacement& species : DinoTemplates::Species())
        EXPECT_NE(std::find(std::begin(kPuppets), std::end(kPuppets), species.slug), std::end(kPuppets)) << species.slug;
}
