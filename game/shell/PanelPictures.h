// The pictures of a panel a child may never open (the settings, the parental gate, the rating
// prompt) are made when it first opens instead of with the menu, on the background rasteriser,
// and kept until the menu goes: a second opening then shows at once, and the close motion still
// has its pictures. Until every picture below is up the panel is held: clear, its buttons do not
// answer (its graphics still catch touches, so none reaches the menu beneath), and its opening
// motion waits, so no frame shows it half made. Deterministic runs make the pictures at once.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Core.h"

namespace engine {
class Sprite;
}

class PanelPictures : public engine::Component {
public:
    // Runs `show` (an opening motion) once the pictures are up: now when they are. Asked for
    // while the panel is held back, it runs on the frame the last picture arrives; a panel that
    // closes first drops it.
    void WhenReady(std::function<void()> show);
    bool ready() const { return asked_ && waiting_.empty(); }
    // WhenReady on the nearest PanelPictures at or above `g`; `show` runs now when there is none.
    static void WhenReadyFor(engine::GameObject* g, std::function<void()> show);

    bool WantsUpdate() const override { return true; }

protected:
    void OnEnable() override { Ask(); }
    void Update() override;
    void OnDisable() override;

private:
    void Ask();      // asks every picture below for its raster, once each opening
    void Release();  // the hold ends: shown, answering, the waiting motions run
    bool asked_ = false;
    bool holding_ = false;
    std::vector<std::shared_ptr<engine::Sprite>> waiting_;
    std::vector<std::function<void()>> shows_;
};
