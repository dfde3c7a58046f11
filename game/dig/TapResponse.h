// A small answer to a tap on something that is not part of the dig's flow (the guide, the
// backpack): a motion and a sound, and nothing else, so a child's tap never sits still.
#pragma once
#include <functional>
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/tween/Tween.h"

class TapResponse : public engine::Component, public engine::IPointerClickHandler {
public:
    enum class Motion { None, Hop, Wobble };
    Motion motion = Motion::Wobble;
    std::function<void()> onTap;                     // the object's own answer (the guide's happy hop)
    engine::Ref<engine::Transform> target;           // what moves; this object when unset
    engine::Ref<engine::AudioSource> sound;          // played with the motion; may be unset
    int answered = 0;                                // taps answered (one motion at a time)

    void OnPointerClick(engine::PointerEventData& eventData) override;

    static constexpr float kSeconds = 0.5f;          // one answer at a time, this long

private:
    float busyUntil_ = -1;
};
