// Animator: a small state machine driven by triggers and float parameters. A state plays a
// skeleton animation (or a blend of several by a float parameter), runs an onEnter callback,
// or both; a one-shot state returns to the default state when it ends. Animators are advanced
// once per frame at the engine's animation stage, before the puppets are posed.
//
// Index
//   AnimatorMotion, AnimatorState, AnimatorTransition, AnimatorController   the definition
//   AnimatorController::FromJson                                             the same, from a file
//   Animator       SetTrigger/ResetTrigger/SetFloat/GetFloat, current state, Play
//   AnimationSystem::EnsureInstalled   adds the animation-stage hook (idempotent)
//
// Controller file (content/puppets/*.controller.json):
//   { "name": "mood", "default": "idle", "triggers": ["idle", "happy"], "floats": {"idleNum": 0},
//     "states": [ {"name": "idle", "blend": "idleNum", "motions": [["idle0", 0], ["idle1", 1]]},
//                 {"name": "happy", "animation": "happy", "loop": false} ],
//     "transitions": [ {"trigger": "happy", "to": "happy", "fade": 0.15},
//                      {"trigger": "idle", "from": "happy", "to": "idle"} ] }
//   A transition without "from" leaves any state. A trigger stays set until a transition uses
//   it or ResetTrigger clears it. When several are set, the newest one that a transition can use
//   wins and the ones set before it are dropped; a trigger that leads to the state already
//   playing is used up without restarting it. At most one transition fires per frame.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Animator;
class Skeleton;

struct AnimatorMotion {
    std::string animation;   // skeleton animation name
    float threshold = 0;     // blend parameter value at which this motion has full weight
};

struct AnimatorState {
    std::string name;
    std::string animation;                 // single skeleton animation (empty: none or a blend)
    std::string blendParameter;            // float parameter that blends `motions`
    std::vector<AnimatorMotion> motions;   // sorted by threshold when the controller is used
    bool loop = true;                      // false: a one-shot that returns to the default state
    float duration = 0;                    // seconds; for one-shots without an animation
    float speed = 1;
    std::function<void(Animator&)> onEnter;  // called each time the state is entered
};

struct AnimatorTransition {
    std::string trigger;
    std::string from;                      // empty: from any state
    std::string to;
    float fade = 0.15f;                    // seconds of cross-fade
};

struct AnimatorController {
    std::string name;
    std::string defaultState;
    std::vector<std::string> triggers;
    std::map<std::string, float> floats;   // parameter -> initial value
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    float returnFade = 0.2f;               // cross-fade when a one-shot returns to the default

    const AnimatorState* FindState(const std::string& name) const;
    static std::optional<AnimatorController> FromJson(const std::string& text, std::string* error = nullptr);
    // content/puppets/<name>.controller.json, cached; null (logged once) when missing or broken.
    static std::shared_ptr<const AnimatorController> Load(const std::string& name);
};

class Animator : public Component {
public:
    // --- Set-up ---
    void SetController(std::shared_ptr<const AnimatorController> controller);  // enters the default state
    const AnimatorController* controller() const { return controller_.get(); }

    // --- Parameters (unknown names are logged once per animator and ignored) ---
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;      // 0 for an unknown parameter

    // --- State ---
    const std::string& currentState() const;            // empty without a controller
    float stateTime() const { return current_.time; }   // seconds in the current state
    void Play(const std::string& state);                // jumps to a state at once (no fade)

    // --- Driving (the animation stage) ---
    void Advance(float dt);                 // transitions, one-shot returns, state clocks
    void ApplyPose(Skeleton& skeleton) const;  // the current (and fading) states' pose, added on the setup pose

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Playing {
        const AnimatorState* state = nullptr;
        float time = 0;       // seconds
    };
    bool Knows(const std::string& name, bool trigger) const;
    void Enter(const AnimatorState* state, float fade);
    float StateLength(const AnimatorState& s, const Skeleton* sk) const;
    void ApplyState(const Playing& p, Skeleton& skeleton, float weight) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::map<std::string, std::uint64_t> setTriggers_;  // trigger -> when it was set (higher is newer)
    std::uint64_t triggerSeq_ = 0;
    std::map<std::string, float> floats_;
    mutable std::set<std::string> warned_;
    Playing current_, previous_;
    float fade_ = 0, fadeTime_ = 0;       // cross-fade length and progress
    bool entered_ = false;                // the default state's onEnter has run
    float cachedLength_ = -1;             // current state's length in seconds, from the skeleton
};

class AnimationSystem {
public:
    // Adds the animation-stage hook once; every puppet and animator component calls it.
    static void EnsureInstalled();
    // One step of the stage (what the hook runs): advance animators, then pose skeletons.
    static void Step(float dt);
};

}  // namespace engine
