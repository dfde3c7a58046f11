// A small dig site for the excavation tests: hub, camera, two earth layers, a backpack, a
// guide, a bone template with its own patch, a hint hand, and a species with N bone sprites.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/core/World.h"
#include "game/characters/VictoryCelebration.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scratch/ScratchCard.h"
#include "engine/tween/Tween.h"
#include "game/analytics/FirebaseManager.h"
#include "game/characters/Tiny.h"
#include "game/dig/Bone.h"
#include "game/dig/BonesBackpack.h"
#include "game/dig/DigAnimations.h"
#include "game/dig/DigGame.h"
#include "game/dig/TutorialHand.h"
#include "game/shell/EventsManager.h"
#include "services/analytics/AnalyticsServices.h"
#include "tests/support/game/RecordingAnalytics.h"
#include "tests/support/TestWorld.h"

namespace dig_test {

using namespace engine;

using testing_support::RecordingAnalytics;

// The pointers refer to objects in the test world, and anim and hand stay null when the options
// leave them out. The species is held by value because the dig keeps a pointer to it, so the site
// has to outlive the dig.
struct DigSite {
    EventsManager* hub = nullptr;
    Camera* camera = nullptr;
    DigGame* dig = nullptr;
    DigAnimations* anim = nullptr;
    BonesBackpack* pack = nullptr;
    Tiny* tiny = nullptr;
    Animator* tinyAnimator = nullptr;
    TutorialHand* hand = nullptr;
    GameObject* celebration = nullptr;
    // Top layer first, in the same order as the dig's own scratchCardsDirt.
    std::vector<ScratchCard*> layers;
    SO_Dinosaur species;
    // Counts how often the dig raised GameDone, so a test can tell once from twice.
    int gameDone = 0;
};

// Tests name only what they change, as in {.bones = 1, .animations = true}; the names must follow
// the order of declaration here.
struct SiteOptions {
    int bones = 5;
    bool animations = false;   // entry choreography at start (moves backpack and guide)
    bool hand = true;
    bool analytics = true;
};

class DigTest : public ::testing::Test {
protected:
    testing_support::TestWorld world;
    // Shared with the analytics services once installed, so a test can read the recorded events
    // from here.
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    DigSite site;

    void SetUp() override {
        Tweens::Init();
        Screen::SetSize(1920, 1080);
        // The bone template below puts its renderer on the "Bones" layer, so the names are set
        // before anything is built.
        SortingLayers::SetLayers({"Default", "Bones", "DigDone"});
    }
    // Tweens, screen, sorting layers and analytics are global, so they are put back here;
    // otherwise the next test would start with this one's settings.
    void TearDown() override {
        Tweens::Reset();
        Screen::Reset();
        SortingLayers::Reset();
        services::AnalyticsServices::Reset();
    }

    // Builds the site like the scene builder does: in one batch, fields set before Awake.
    void Build(const SiteOptions& o = {}) {
        // Analytics is set up before the site's batch, so it is already there when the dig wakes
        // and starts.
        if (o.analytics) {
            services::AnalyticsServices::Install(analytics);
            GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
        }
        site.species.Name = "Rory";
        // Adds to the species and does not clear it, so Build is meant to run once in each test.
        for (int i = 0; i < o.bones; ++i) site.species.Bones.push_back(std::make_shared<Sprite>());

        World::Get().BeginConstruction();
        site.hub = GameObject::Create("Hub")->AddComponent<EventsManager>();
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        site.camera = cam->AddComponent<Camera>();

        GameObject* root = GameObject::Create("DigGame");
        site.dig = root->AddComponent<DigGame>();
        if (o.animations) site.anim = root->AddComponent<DigAnimations>();
        else site.anim = nullptr;

        // Both layers cover the same 18 by 6.8 units, which at 20 texels per unit makes 360 by 136
        // texels. They differ in the brush: the top one is scratched away in wider strokes.
        for (int i = 0; i < 2; ++i) {
            GameObject* layer = GameObject::Create(i == 0 ? "EarthTop" : "EarthMiddle");
            layer->transform()->SetPosition({0, 0.6f, 0});
            auto* card = layer->AddComponent<ScratchCard>();
            card->size = {18, 6.8f};
            card->texelsPerUnit = 20;
            card->brushRadius = i == 0 ? 0.55f : 0.42f;
            site.layers.push_back(card);
            site.dig->scratchCardsDirt.push_back(card);
        }

        GameObject* packObj = GameObject::Create("Backpack");
        packObj->transform()->SetPosition({6, -3, 0});
        site.pack = packObj->AddComponent<BonesBackpack>();
        // A child of the backpack, so it moves along with it in the entry and exit. At rest it is
        // at (6, -2.5, 0).
        GameObject* target = GameObject::Create("Target", packObj->transform());
        target->transform()->SetLocalPosition({0, 0.5f, 0});
        site.pack->bonesTarget = target->transform();

        GameObject* tinyObj = GameObject::Create("Tiny");
        tinyObj->transform()->SetPosition({-6, -3, 0});
        site.tinyAnimator = tinyObj->AddComponent<Animator>();
        // The triggers are known but no transition uses them, so tests look at the trigger itself
        // to see what the guide was told.
        auto controller = std::make_shared<AnimatorController>();
        controller->defaultState = "idle";
        controller->triggers = {"in", "out", "happy", "celebration"};
        controller->states.push_back({.name = "idle"});
        site.tinyAnimator->SetController(controller);
        site.tiny = tinyObj->AddComponent<Tiny>();
        site.tiny->_Animator = site.tinyAnimator;

        // A plain object with no celebration component: it never closes by itself, and a test that
        // needs the closing raises the hub's event by hand.
        site.celebration = GameObject::Create("Celebration");
        site.celebration->SetActive(false);

        if (o.hand) {
            GameObject* handObj = GameObject::Create("Hand");
            site.hand = handObj->AddComponent<TutorialHand>();
            GameObject* image = GameObject::Create("Image", handObj->transform());
            site.hand->_spriteRenderer = image->AddComponent<SpriteRenderer>();
        }

        DigGame* d = site.dig;
        // Runs once for every bone made from the template, so each bone has its own renderer and
        // its own patch of dirt.
        d->Bone = Template{"Bone", [](GameObject& g) {
            auto* bone = g.AddComponent<::Bone>();
            bone->_boneRenderer = g.AddComponent<SpriteRenderer>();
            bone->_boneRenderer->SetSortingLayerName("Bones");
            GameObject* patch = GameObject::Create("Patch", g.transform());
            auto* card = patch->AddComponent<ScratchCard>();
            // 1.2 by 0.9 units at 40 texels per unit make 48 by 36 texels, finer than the earth
            // layers.
            card->size = {1.2f, 0.9f};
            card->texelsPerUnit = 40;
            card->brushRadius = 0.55f;
            bone->_dirtProgress = card;
        }};
        d->backPack = site.pack;
        // Only the default: when a MainGame with its own dinosaur is present, the dig uses that
        // one once it has started.
        d->_dinoData = &site.species;
        d->Celebration = site.celebration;
        d->tinyTransform = site.tiny->transform();
        auto* progressAudio = root->AddComponent<AudioSource>();
        auto* mainAudio = root->AddComponent<AudioSource>();
        d->_ProgressAudio = progressAudio;
        d->_MainAudioSource = mainAudio;
        // Clips of 0.25, 0.30 and 0.35 s, which can be told apart by length although they are
        // silent.
        for (int i = 0; i < 3; ++i)
            d->digSounds.push_back(AudioClip::Silent("scrape" + std::to_string(i), 0.25f + 0.05f * float(i)));
        d->boneDoneClip = AudioClip::Silent("pop", 0.2f);
        d->boneInBagClip = AudioClip::Silent("bag", 0.2f);
        d->GameDone.Add([this] { ++site.gameDone; });

        // The props exist only with the choreography. The dust hangs under the pickaxe and starts
        // hidden, so that the entry can reveal it.
        if (site.anim) {
            GameObject* base = GameObject::Create("Base");
            base->transform()->SetPosition({0, -4, 0});
            GameObject* axe = GameObject::Create("PikeAxe");
            axe->transform()->SetPosition({-3.5f, -2.8f, 0});
            GameObject* dust = GameObject::Create("Dust", axe->transform());
            dust->SetActive(false);
            site.anim->Base = base->transform();
            site.anim->BackPack = packObj->transform();
            site.anim->PikeAxe = axe->transform();
            site.anim->_BaseAudioSource = base->AddComponent<AudioSource>();
            site.anim->_BaseAudioSource->clip = AudioClip::Silent("rise", 0.3f);
            site.anim->_PikeAxeAudioSource = axe->AddComponent<AudioSource>();
            site.anim->_PikeAxeAudioSource->clip = AudioClip::Silent("whoosh", 0.08f);
            site.anim->pikeEndClip = AudioClip::Silent("clunk", 0.2f);
            site.anim->_Tiny = site.tiny;
        }
        World::Get().EndConstruction();
        world.Frame();  // starts: the dig begins
    }

    // Searches below the dig's object. Inactive bones are left out unless asked for.
    std::vector<Bone*> Bones(bool includeInactive = false) const {
        return site.dig->gameObject()->GetComponentsInChildren<Bone>(includeInactive);
    }
    // A snapshot of the active bones not yet done; it does not change when a bone is uncovered
    // later, so call it again for the current state.
    std::vector<Bone*> Buried() const {
        std::vector<Bone*> out;
        for (Bone* b : Bones())
            if (!b->done) out.push_back(b);
        return out;
    }
    // Report only raises the progress event, which lets a test give an exact value without
    // touching the dirt. Uncover works on the patch itself, so the progress comes from the card.
    static void Report(Bone* b, float progress) { b->_dirtProgress->onProgress.Raise(progress); }
    static void Uncover(Bone* b) { b->_dirtProgress->Fill(); }
    // Also answers false before Build, when there is no celebration object yet.
    bool CelebrationShown() const { return site.celebration && site.celebration->activeSelf(); }
};

}  // namespace dig_test
