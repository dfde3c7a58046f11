/*
 * Enabling the curtain makes it clear and starts a worker on its picture. Update collects the
 * result on the main thread and passes it to ShowPicture, whose fade ends by setting covered_ and
 * calling onCovered. Disabling stops the fade, waits for the worker and drops the picture.
 */
#include "game/shell/CurtainFade.h"

#include <atomic>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

struct CurtainFade::Making {
    std::atomic<bool> done{false};
    std::shared_ptr<engine::Sprite> sprite;   // written by the worker before done
};

void CurtainFade::OnEnable() {
    covered_ = false;
    if (auto* group = GetComponent<engine::CanvasGroup>()) {
        engine::Tweens::KillTweensOf(group);
        group->SetAlpha(0);
    }
    if (art.empty() || !picture) {
        ShowPicture(nullptr);
        return;
    }
    Forget();
    making_ = std::make_shared<Making>();
    framesWaited_ = 0;
    // The worker holds its own share of Making and a copy of the path, so it touches no member of
    // the component.
    worker_ = std::thread([making = making_, file = art] {
        making->sprite = engine::Sprite::FromSvgFile(file);
        making->done.store(true, std::memory_order_release);
    });
}

void CurtainFade::Update() {
    if (!making_) return;
    // Deterministic runs take the picture a fixed few frames after the tap whatever the worker's
    // speed, so every run sees the same frames; the worker has had those frames to finish in.
    constexpr int kDeterministicFrames = 3;
    ++framesWaited_;
    const bool take = engine::SceneManager::deterministicLoads() ? framesWaited_ >= kDeterministicFrames
                                                                  : making_->done.load(std::memory_order_acquire);
    if (!take) return;
    // In a deterministic run the third update gets here without reading done, so this join is what
    // makes the sprite complete before it is moved out.
    if (worker_.joinable()) worker_.join();
    auto sprite = std::move(making_->sprite);
    making_.reset();
    ShowPicture(std::move(sprite));
}

void CurtainFade::ShowPicture(std::shared_ptr<engine::Sprite> sprite) {
    // A null sprite leaves the image as it is, and the fade still runs, so onCovered does not
    // depend on a picture.
    if (engine::Image* image = picture.get(); image && sprite) image->SetSprite(std::move(sprite));
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) {
        covered_ = true;
        if (onCovered) onCovered();
        return;
    }
    engine::Ref<CurtainFade> self(this);
    engine::Tweens::Fade(group, 1.0f, duration, {.ease = engine::Ease::OutQuad, .unscaled = true}).OnFinish([self] {
        CurtainFade* c = self.get();
        if (!c || !c->gameObject()->activeInHierarchy() || c->covered_) return;
        c->covered_ = true;
        if (c->onCovered) c->onCovered();
    });
}

void CurtainFade::Forget() {
    // Destroying or assigning over a joinable std::thread ends the program, so the destructor and
    // OnEnable both come through here first.
    if (worker_.joinable()) worker_.join();
    making_.reset();
}

void CurtainFade::OnDisable() {
    covered_ = false;
    if (auto* group = GetComponent<engine::CanvasGroup>()) engine::Tweens::KillTweensOf(group);
    Forget();
    if (engine::Image* image = picture.get(); image && image->sprite()) {
        image->SetSprite(nullptr);
        engine::TextureCache::Trim();   // the cache was the picture's last holder
    }
}
