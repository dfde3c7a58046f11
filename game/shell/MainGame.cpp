#include "game/shell/MainGame.h"

#include <chrono>

#include "engine/audio/AudioSource.h"
#include "engine/input/Physics2DRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "ads/manager/AdsManager.h"
#include "game/catalogue/SpeciesChoice.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/CurtainFade.h"

using engine::GameObject;
using engine::Ref;
using engine::SceneManager;
using engine::Vector3;
using namespace std::chrono_literals;

namespace {

constexpr float kButtonTweenSeconds = 0.5f;

engine::Transform* MainCameraTransform() {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->transform() : nullptr;
}

// World objects get no taps or drags while a curtain waits.
void SetWorldPointerInput(bool enabled) {
    if (engine::Camera* cam = engine::Camera::main())
        if (auto* raycaster = cam->GetComponent<engine::Physics2DRaycaster>()) raycaster->SetEnabled(enabled);
}

void SetInteractable(GameObject* button, bool interactable) {
    if (auto* b = button ? button->GetComponent<engine::Button>() : nullptr) b->SetInteractable(interactable);
}

void PlayClick(engine::AudioSource* clicks) {
    if (clicks) clicks->Play();
}

// The curtain's wait is a real-time timer, not tied to any object: it checks the controller
// when it resumes. The old scene goes once the curtain covers the screen (ClearStageUnderCurtain),
// so at the wait's end the next scene, prepared meanwhile, is only built.
engine::Task CurtainTransition(Ref<MainGame> self, MainGame::Levels level) {
    SetWorldPointerInput(false);
    co_await engine::Delay(2000ms);
    SetWorldPointerInput(true);
    if (!self) co_return;
    if (!SceneManager::LoadSceneAsync(static_cast<int>(level), engine::LoadSceneMode::Single)) {
        // No such scene in this build (logged by the scene manager): lift the curtain rather
        // than leave the child in front of it.
        if (self->TransitionToDigCanvas) self->TransitionToDigCanvas->SetActive(false);
        if (self->TransitionToMuseumCanvas) self->TransitionToMuseumCanvas->SetActive(false);
        self->transitioning = false;
        self->OnTripDropped();
        // The scene the child came from may already be gone: home, not an empty world.
        if (self->stageCleared) {
            self->stageCleared = false;
            self->TransitionToScene(MainGame::Levels::Intro);
        }
        co_return;
    }
    self->stageCleared = false;
    self->transitioning = false;
}

}  // namespace

// --- Lifecycle -------------------------------------------------------------------------------

void MainGame::Awake() { engine::RegisterFirstLive(Instance, this); }

void MainGame::OnEnable() {
    subscriptions.Add(SceneManager::sceneLoaded, [this](engine::Scene scene, engine::LoadSceneMode) {
        OnLevelLoaded(scene.buildIndex());
    });
}

void MainGame::Start() {
    if (CameraDragObject) {
        for (auto& c : CameraDragObject->components())
            if (c->TypeName() == "CameraDrag") _CameraDrag = c.get();
    }
    if (BannerBackground) BannerBackground->SetActive(false);
    playerData = std::make_unique<PlayerData>();
}

// --- Games -----------------------------------------------------------------------------------

void MainGame::StartGame() { StartGame(nullptr); }

void MainGame::StartGame(const SO_Dinosaur* dinoData) {
    if (dinoData) _dinoData = dinoData;
    else LoadDinoData();
    if (!_dinoData) {
        engine::Log::Error("StartGame: no species to play — check content/species");
        return;
    }
    // Before the trip's first prepare, which makes this species' art only.
    SpeciesChoice::Publish(_dinoData);
    TransitionToScene(Levels::DigGame);
    canShowAdd = true;
}

void MainGame::LoadDinoData() {
    const auto defs = SO_Dinosaur::LoadAll("ScriptableObjects");
    const int n = static_cast<int>(defs.size());
    if (n == 0) return;
    int a = engine::Random::Range(0, n);
    const int last = engine::PlayerPrefs::GetInt("LastDino", -1);
    // With one species there is nothing else to pick; drawing again would never end.
    if (n > 1)
        while (a == last) a = engine::Random::Range(0, n);
    engine::PlayerPrefs::SetInt("LastDino", a);
    engine::PlayerPrefs::Save();  // kept even if the app is killed before the next save
    _dinoData = SO_Dinosaur::LoadAll("ScriptableObjects")[static_cast<std::size_t>(a)];
    SpeciesChoice::Publish(_dinoData);
}

void MainGame::SaveDinoColors(const std::vector<engine::Color>& colors) {
    if (!playerData || !_dinoData) {
        engine::Log::Error("SaveDino: no species is being played, the dinosaur is not saved");
        return;
    }
    playerData->AddDino(_dinoData->ID, colors);
}

// --- Navigation ------------------------------------------------------------------------------

void MainGame::LoadMuseum() {
    // The ad only for a trip that happens.
    if (transitioning) return;
    if (canShowAdd && Quorvel::AdsManager::Instance) Quorvel::AdsManager::Instance->ShowInterstitialAd();
    TransitionToScene(Levels::Museum);
}

void MainGame::LoadMainMenu() {
    if (transitioning) return;
    if (canShowAdd && Quorvel::AdsManager::Instance) Quorvel::AdsManager::Instance->ShowInterstitialAd();
    TransitionToScene(Levels::Intro);
}

void MainGame::LoadInspect(const SO_Dinosaur* dinoData) {
    _dinoData = dinoData;
    SpeciesChoice::Publish(_dinoData);
    SceneManager::LoadSceneAsync(static_cast<int>(Levels::Inspect), engine::LoadSceneMode::Single);
}

bool MainGame::TransitionToScene(Levels level) {
    if (transitioning) return false;
    tripStarted_ = true;
    if (TransitionToMuseumCanvas) TransitionToMuseumCanvas->SetActive(level == Levels::Museum);
    if (TransitionToDigCanvas) TransitionToDigCanvas->SetActive(level == Levels::DigGame);
    if (level == Levels::Intro) {
        if (!SceneManager::LoadSceneAsync(static_cast<int>(Levels::Intro), engine::LoadSceneMode::Single)) OnTripDropped();
        return true;
    }
    transitioning = true;
    stageCleared = false;
    const Ref<GameObject>& canvas = level == Levels::Museum ? TransitionToMuseumCanvas : TransitionToDigCanvas;
    CurtainFade* curtain = canvas && canvas->activeSelf() ? canvas->GetComponent<CurtainFade>() : nullptr;
    if (curtain) {
        Ref<MainGame> self(this);
        curtain->onCovered = [self, level] {
            if (MainGame* game = self.get(); game && game->transitioning) game->ClearStageUnderCurtain(level);
        };
        if (curtain->covered()) ClearStageUnderCurtain(level);
    } else {
        SceneManager::PrepareSceneAsync(static_cast<int>(level));   // nothing covers the old scene
    }
    CurtainTransition(Ref<MainGame>(this), level);
    return true;
}

// Behind a closed curtain the old scene's objects and art go before the next scene's art is made,
// so the two never share memory; the scene manager trims the texture cache as each unloads.
void MainGame::ClearStageUnderCurtain(Levels level) {
    const int next = static_cast<int>(level);
    // A trip to a scene this build lacks leaves the child where they are.
    if (stageCleared || !engine::BuildSettings::Find(next)) return;
    stageCleared = true;
    // Nor is anything kept that was made ahead for a scene the child did not go to (the museum
    // prepared under the unlock card when they play again instead).
    SceneManager::ForgetEarlyPrepares();
    SceneKit::DiscardPreparedAssets();
    std::vector<engine::Scene> loaded;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) loaded.push_back(SceneManager::GetSceneAt(i));
    std::shared_ptr<engine::AsyncOperation> last;
    for (const engine::Scene& scene : loaded)
        if (auto op = SceneManager::UnloadSceneAsync(scene)) last = op;
    auto prepare = [next] {
        engine::ReturnFreeMemory();
        SceneManager::PrepareSceneAsync(next);
    };
    if (last) last->completed.Add([prepare](engine::AsyncOperation*) { prepare(); });
    else prepare();
}

void MainGame::ColorGameDone() {
    SceneManager::LoadSceneAsync(static_cast<int>(Levels::EatGame), engine::LoadSceneMode::Single);
}

void MainGame::EnableCameraDrag(bool activate) {
    if (CameraDragObject) CameraDragObject->SetActive(activate);
}

void MainGame::ActivateMusic(bool activate) {
    if (_Music) _Music->SetVolume(activate ? 1.0f : 0.0f);
}

// --- Minigame chain --------------------------------------------------------------------------

void MainGame::WarmUpNextScene() { StartCoroutine(WarmUpRoutine()); }

void MainGame::NextScene() {
    if (warmingUp_) {
        activateNextScene = true;
        return;
    }
    // Nothing is held back: a later warm-up must not take over unasked.
    activateNextScene = false;
    if (warmUpFailed_) GoHomeFromDeadEnd("the next scene could not be loaded");
}

// A child is never left on a scene that has nowhere to go.
void MainGame::GoHomeFromDeadEnd(const char* why) {
    engine::Log::Warning(std::string("MainGame: ") + why + "; going home");
    warmUpFailed_ = false;
    TransitionToScene(Levels::Intro);
}

// Asked again, or after the scene has gone another way, there is nothing to unload.
void MainGame::UnloadPreviousScene() {
    if (!SceneManager::GetSceneByBuildIndex(_currentScene).IsValid()) return;
    SceneManager::UnloadSceneAsync(_currentScene);
}

engine::Routine MainGame::WarmUpRoutine() {
    warmingUp_ = true;
    warmUpFailed_ = false;
    co_await engine::NextFrame{};
    _currentScene = SceneManager::GetActiveScene().buildIndex();
    Debug::Log("CurrentScene: " + std::to_string(_currentScene));
    const int next = _currentScene + 1;
    std::shared_ptr<engine::AsyncOperation> op = SceneManager::LoadSceneAsync(next, engine::LoadSceneMode::Additive);
    if (!op) {
        warmingUp_ = false;
        if (activateNextScene) {
            activateNextScene = false;
            GoHomeFromDeadEnd("the next scene could not be loaded");
        } else {
            warmUpFailed_ = true;  // NextScene goes home
        }
        co_return;
    }
    op->SetAllowSceneActivation(false);
    while (op->progress() < 0.9f) co_await engine::NextFrame{};
    while (!activateNextScene) co_await engine::NextFrame{};
    op->SetAllowSceneActivation(true);
    co_await engine::NextFrame{};
    // The left scene is known by its own objects: by the time it goes, the child may have gone
    // home and a fresh scene with its build index may be loading.
    std::vector<Ref<GameObject>> left;
    for (GameObject* root : SceneManager::GetSceneByBuildIndex(_currentScene).GetRootGameObjects()) left.emplace_back(root);
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        engine::Scene s = SceneManager::GetSceneAt(i);
        if (s.buildIndex() == next) SceneManager::SetActiveScene(s);
    }
    activateNextScene = false;
    warmingUp_ = false;
    // For 2 s the new scene comes in over the left one, whose exit may still be playing; then
    // the left one is switched off, and unloaded when the new scene asks (UnloadPreviousScene).
    co_await engine::WaitForSeconds{2.0f};
    engine::Scene leftScene;
    for (const Ref<GameObject>& root : left)
        if (GameObject* g = root.get(); g && g->scene().buildIndex() == _currentScene) leftScene = g->scene();
    if (!leftScene.IsValid() || leftScene == SceneManager::GetActiveScene()) co_return;
    for (GameObject* root : leftScene.GetRootGameObjects()) root->SetActive(false);
}

// --- Level set-up ----------------------------------------------------------------------------

void MainGame::OnLevelLoaded(int buildIndex) {
    buttonTrip_ = false;
    if (TransitionToMuseumCanvas) TransitionToMuseumCanvas->SetActive(false);
    if (TransitionToDigCanvas) TransitionToDigCanvas->SetActive(false);
    for (const Ref<GameObject>* b : {&HomeButton, &BackButton, &CloseInspectButton}) {
        if (!*b) continue;
        (*b)->transform()->SetLocalScale(Vector3::one());
        SetInteractable(b->get(), true);
    }
    if (engine::Transform* cam = MainCameraTransform()) engine::Tweens::KillTweensOf(cam);
    if (buildIndex < 0 || buildIndex > 7) return;

    auto setActive = [](const Ref<GameObject>& g, bool on) {
        if (g) g->SetActive(on);
    };
    switch (buildIndex) {
    case 0:
    case 1:
        setActive(GameCanvas, false);
        setActive(CameraDragObject, false);
        if (buildIndex == 1 && Quorvel::AdsManager::Instance) Quorvel::AdsManager::Instance->HideBanner();
        return;
    case 2:
    case 3:
    case 4:
    case 5: {
        const bool saved = playerData && playerData->HasAnyDino();
        setActive(GameCanvas, true);
        setActive(DigButton, false);
        setActive(HomeButton, !saved);
        setActive(BackButton, saved);
        setActive(CloseInspectButton, false);
        setActive(CameraDragObject, false);
        if (engine::Transform* cam = MainCameraTransform()) {
            Vector3 p = cam->position();
            cam->SetPosition({0, p.y, p.z});
        }
        break;
    }
    case 6:
        setActive(GameCanvas, true);
        setActive(DigButton, true);
        if (DigButton) {
            SetInteractable(DigButton.get(), true);
            DigButton->transform()->SetLocalScale(Vector3::zero());
            engine::Tweens::Scale(DigButton->transform(), 1.0f, kButtonTweenSeconds, {.ease = engine::Ease::OutBack});
        }
        setActive(HomeButton, true);
        setActive(BackButton, false);
        setActive(CloseInspectButton, false);
        setActive(CameraDragObject, true);
        break;
    case 7:
        setActive(GameCanvas, true);
        setActive(DigButton, false);
        setActive(HomeButton, false);
        setActive(BackButton, false);
        setActive(CloseInspectButton, true);
        if (CloseInspectButton) SetInteractable(CloseInspectButton.get(), true);
        setActive(CameraDragObject, false);
        break;
    }
    if (Quorvel::AdsManager::Instance) Quorvel::AdsManager::Instance->ShowBanner(false);
}

// --- Buttons ---------------------------------------------------------------------------------

// One trip at a time: once a button is pressed the others wait until the next scene is in,
// or until the trip turns out not to happen.
void MainGame::PressButton(GameObject* button, Vector3 from, void (MainGame::*then)()) {
    if (buttonTrip_ || transitioning) return;
    PlayClick(_Clicks.get());
    buttonTrip_ = true;
    auto go = [](MainGame* game, void (MainGame::*action)()) {
        game->tripStarted_ = false;
        (game->*action)();
        if (!game->tripStarted_) game->OnTripDropped();
    };
    if (!button) {
        go(this, then);
        return;
    }
    SetInteractable(button, false);
    button->transform()->SetLocalScale(from);
    Ref<MainGame> self(this);
    engine::Tweens::Scale(button->transform(), 0.0f, kButtonTweenSeconds, {.ease = engine::Ease::InBack})
        .OnFinish([self, then, go] {
            if (MainGame* game = self.get()) go(game, then);
        });
}

void MainGame::OnTripDropped() {
    buttonTrip_ = false;
    for (const Ref<GameObject>* b : {&HomeButton, &BackButton, &CloseInspectButton, &DigButton}) {
        if (!*b) continue;
        (*b)->transform()->SetLocalScale(Vector3::one());
        SetInteractable(b->get(), true);
    }
}

void MainGame::DigButtonClick() {
    PressButton(DigButton.get(), DigButton ? DigButton->transform()->localScale() : Vector3::one(),
                static_cast<void (MainGame::*)()>(&MainGame::StartGame));
}
void MainGame::BackButtonPressed() { PressButton(BackButton.get(), Vector3::one(), &MainGame::LoadMuseum); }
void MainGame::HomeButtonPressed() { PressButton(HomeButton.get(), Vector3::one(), &MainGame::LoadMainMenu); }
void MainGame::CloseInspect() { PressButton(CloseInspectButton.get(), Vector3::one(), &MainGame::LoadCloseInspect); }

void MainGame::LoadCloseInspect() {
    tripStarted_ = true;
    SceneManager::LoadSceneAsync(static_cast<int>(Levels::Museum), engine::LoadSceneMode::Single);
}
