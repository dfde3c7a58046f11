/*
 * Fills the unlock card and leads the child on from it. Init starts preparing the museum, then
 * sets up picture, name, roar and veil, logging a missing picture or sound source and carrying on
 * with the rest. The two buttons share chosen_, so the first one used decides and later presses
 * are ignored until Init runs again.
 */
#include "game/characters/CanvasUnlock.h"

#include "engine/audio/AudioSource.h"
#include "engine/tween/Tween.h"
#include "game/characters/Dinosaur.h"
#include "ads/manager/AdsManager.h"
#include "game/shell/MainGame.h"

using engine::Log;

void CanvasUnlock::Init(const engine::Template* DinoImage, const std::vector<engine::Color>& dinoColors,
                        const std::string& dinoName, const std::shared_ptr<engine::AudioClip>& roar) {
    chosen_ = false;
    // The museum's art is made on a worker while the child looks at the card, so the museum
    // button's load only builds; made again by the museum itself if this step is missing.
    engine::SceneManager::PrepareSceneAsync(MuseumBuildIndex);
    if (!DinoImage || !*DinoImage) {
        Log::Error("CanvasUnlock: no unlock picture template — check UnlockImage in the species file");
    } else if (!DinoImagePlaceholder) {
        Log::Error("CanvasUnlock: DinoImagePlaceholder is not set — wire it in the unlock card template");
    } else if (engine::GameObject* picture = engine::GameObject::Instantiate(*DinoImage, DinoImagePlaceholder.get())) {
        // The Dinosaur may sit on a child of the template's root, as in the unlock pictures
        // DinoTemplates builds, so the children are searched too.
        if (auto* dino = picture->GetComponentInChildren<Dinosaur>(true))
            dino->InitForUnlockCanvas(&dinoColors);
        else
            Log::Error("CanvasUnlock: template '" + DinoImage->name + "' has no Dinosaur — the picture stays unpainted");
    }

    if (auto* label = DinoName.get()) label->SetText(dinoName);

    if (auto* source = _AudioSource.get()) {
        if (roar) source->PlayOneShot(roar);
    } else {
        Log::Warning("CanvasUnlock: _AudioSource is not set; the roar is skipped");
    }

    // Only the alpha is cleared; the veil keeps its own colour for the fade in GoToMuseum.
    if (auto* image = veil.get()) {
        engine::Color c = image->color();
        c.a = 0;
        image->SetColor(c);
    }
}

void CanvasUnlock::RestartGame() {
    if (chosen_) return;
    chosen_ = true;
    if (MainGame* game = MainGame::Instance.get())
        game->StartGame(nullptr);
    else
        Log::Warning("CanvasUnlock: no MainGame; play again needs the game shell");
}

void CanvasUnlock::GoToMuseum() {
    if (chosen_) return;
    chosen_ = true;
    // Always asked here, whatever MainGame's canShowAdd says; the ads manager decides.
    if (Quorvel::AdsManager::Instance) Quorvel::AdsManager::Instance->ShowInterstitialAd();

    // Captures nothing, so it can still run after this method has returned, when the fade ends.
    auto loadMuseum = [] { engine::SceneManager::LoadSceneAsync(MuseumBuildIndex, engine::LoadSceneMode::Single); };
    engine::Image* image = veil.get();
    if (!image) {
        Log::Warning("CanvasUnlock: veil is not set; going to the museum without the fade");
        loadMuseum();
        return;
    }
    // The load waits for the end of the fade, so the scene change is asked for once the veil is
    // opaque.
    engine::Tweens::Fade(image, 1.0f, VeilFadeSeconds).OnFinish(loadMuseum);
}
