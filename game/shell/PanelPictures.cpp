/*
 * Ask requests the missing rasters and, if some are still pending, hides the panel through its
 * CanvasGroup; Update drops those that have arrived, and Release restores the panel and runs the
 * queued motions.
 */
#include "game/shell/PanelPictures.h"

#include <algorithm>

#include "engine/render/Sprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

void PanelPictures::Ask() {
    if (asked_) return;
    asked_ = true;
    waiting_.clear();
    for (engine::Image* image : gameObject()->GetComponentsInChildren<engine::Image>(true)) {
        const std::shared_ptr<engine::Sprite>& sprite = image->sprite();
        if (!sprite || sprite->rasterReady()) continue;
        sprite->MakeRaster();
        // MakeRaster may finish at once, so readiness is tested again; a sprite shared by two
        // images is listed once.
        if (!sprite->rasterReady() && std::find(waiting_.begin(), waiting_.end(), sprite) == waiting_.end())
            waiting_.push_back(sprite);
    }
    if (waiting_.empty()) return;
    holding_ = true;
    auto* group = gameObject()->GetOrAddComponent<engine::CanvasGroup>();
    group->SetAlpha(0);
    group->interactable = false;
}

void PanelPictures::Update() {
    if (!holding_) return;
    std::erase_if(waiting_, [](const std::shared_ptr<engine::Sprite>& s) { return s->rasterReady(); });
    if (waiting_.empty()) Release();
}

void PanelPictures::Release() {
    holding_ = false;
    if (auto* group = GetComponent<engine::CanvasGroup>()) {
        group->SetAlpha(1);
        group->interactable = true;
    }
    // The queue is moved to a local first, so a motion that leads to shows_ being changed cannot
    // disturb this loop.
    auto shows = std::move(shows_);
    shows_.clear();
    for (auto& show : shows) show();
}

void PanelPictures::OnDisable() {
    // The rasters on their way still arrive and are kept; only the opening they were for is over.
    shows_.clear();
    asked_ = false;
    // With shows_ already emptied, Release only restores alpha and interaction, and no opening
    // motion runs on a closing panel.
    if (holding_) Release();
}

void PanelPictures::WhenReady(std::function<void()> show) {
    if (!show) return;
    Ask();
    if (ready()) {
        show();
        return;
    }
    shows_.push_back(std::move(show));
}

void PanelPictures::WhenReadyFor(engine::GameObject* g, std::function<void()> show) {
    PanelPictures* pictures = g ? g->GetComponentInParent<PanelPictures>() : nullptr;
    // An inactive panel is passed over as well, and the motion then runs at once instead of being
    // queued.
    if (pictures && pictures->gameObject()->activeInHierarchy()) {
        pictures->WhenReady(std::move(show));
        return;
    }
    if (show) show();
}
