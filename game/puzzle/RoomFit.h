// Keeps the puzzle room's furniture where it belongs for the screen's shape: each anchored
// object stands at a share of the view's half width (plus an offset) across, so the silhouette
// keeps to the left, the board to the right and the guide to the edge from 4:3 to 21:9, also
// when the window changes shape during a puzzle. Only x is touched; the choreography's moves
// are vertical, so a change of shape shifts a moving object without stopping it.
#pragma once
#include <vector>

#include "engine/core/Core.h"

class RoomFit : public engine::Component {
public:
    static constexpr float kMinAspect = 4.0f / 3.0f;  // narrower screens are laid out as 4:3
    static constexpr float kMaxAspect = 2.4f;         // wider ones as 2.4:1 (the wall covers 2.88:1)

    struct Anchor {
        engine::Ref<engine::Transform> t;
        float share = 0;   // of the view's half width, -1 the left edge, 1 the right
        float offset = 0;  // world units added
    };
    std::vector<Anchor> anchors;

    static float HalfWidth();                          // of the laid-out view, world units
    void Add(engine::Transform* t, float share, float offset) { anchors.push_back({t, share, offset}); }
    void Fit();                                        // now, for the current screen

    bool WantsLateUpdate() const override { return true; }

protected:
    void OnEnable() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    float fitted_ = 0;  // the half width the anchors stand for; 0 before the first fit
};
