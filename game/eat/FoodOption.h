// One food the child can drag to the bowl. At rest it shows its outlined picture; while it is
// carried or in the bowl it shows its plain one. Every food locks itself while one is tasted and
// unlocks when the dinosaur has refused it; the refused food fades back to its place.
#pragma once
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/catalogue/GlobalData.h"

class FoodOption : public engine::Component,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
public:
    static constexpr float kBowlReach = 2.0f;        // world units from the bowl point that count as in
    static constexpr float kFollowSeconds = 0.1f;    // the food trails the finger by this much
    static constexpr float kReturnSeconds = 0.2f;    // slide back after a miss
    static constexpr float kFadeSeconds = 1.0f;      // each half of the return from the bowl

    // --- Wiring (set by the scene builder) ---
    DinoDiet _FoodType = DinoDiet::Meat;
    engine::Ref<engine::SpriteRenderer> _SpriteRenderer;
    std::shared_ptr<engine::Sprite> _NormalSprite;   // carried or in the bowl
    std::shared_ptr<engine::Sprite> _OutlineSprite;  // at rest
    engine::Ref<engine::AudioSource> _AudioSource;
    std::shared_ptr<engine::AudioClip> _pickClip;
    std::shared_ptr<engine::AudioClip> _dropClip;

    // --- Resting place and state ---
    engine::Vector2 _StartPosition;
    engine::Vector3 _StartScale{1, 1, 1};
    engine::Ref<engine::Transform> _StartParent;
    int _StartLayer = 0;
    bool _canDrag = false;
    bool _inBowl = false;

    void Init();
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    // Moves `tweenTarget` towards `position`, kept inside the view's margins.
    void SetPosition(engine::Vector3 position, engine::Transform* tweenTarget, engine::Ease ease);
    void FoodDropped(FoodOption* obj);
    void BackFromBowl();
    void SetMask(bool activate);

    // True while the refused food is on its way back; it cannot be picked up until it is home.
    bool returning() const { return returning_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    void RememberRest();
    void ShowRest();

    engine::Vector3 madeScale_{1, 1, 1};  // before the entry pops the food in from nothing
    engine::Tween follow_;                // the latest move towards the finger
    engine::Tween slideBack_;             // the slide home after a miss
    bool dragging_ = false;
    bool returning_ = false;
};
