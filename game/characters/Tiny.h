// The guide character: slides in and out with each minigame, cheers at every success and
// celebrates when a minigame is won. It listens to the hub only while it is enabled.
#pragma once
#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Core.h"
#include "game/shell/EventsManager.h"

class Tiny : public engine::Component {
public:
    // --- Wiring (set by the template) ---
    engine::Ref<engine::Animator> _Animator;                    // triggers "in", "out", "happy", "celebration"
    std::vector<std::shared_ptr<engine::AudioClip>> happyClips;  // cheers; may be empty

    // --- Moves ---
    void In();           // slide in with the minigame's entry
    void Out();          // leave with the minigame's exit, or when the celebration closes
    void Celebration();  // the end-of-minigame dance

    // A cheer (one random clip, if any) and the "happy" move. One form per success notification;
    // the payloads do not matter.
    void Happy();                // a puzzle piece placed
    void Happy(int area);        // a colour area touched
    void Happy(const void* any); // a bone uncovered

protected:
    void OnEnable() override;

private:
    void Trigger(const char* name);
};
