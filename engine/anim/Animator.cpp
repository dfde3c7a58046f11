/*
 * Turns controller definitions into running state machines and poses skeletons from them. A parsed
 * controller is shared read-only, and an animator keeps plain pointers to states inside it, so it
 * must hold the controller for as long as it uses those pointers. Setting a trigger or float only
 * records it: triggers are consumed when the animator advances, floats are read when its pose is
 * applied. A frame step first advances the live animators and then poses the skeletons, so state
 * changes made by callbacks are settled before posing starts. The list of live animators and the
 * hook flag belong to the current context.
 */
#include "engine/anim/Animator.h"
#include "engine/core/Context.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/anim/Puppet.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/TextLimits.h"
#include "engine/core/Time.h"

namespace engine {

// --- Registry of what the animation stage drives ---
namespace {
struct AnimationState {
    std::vector<Ref<Animator>> live;
    bool installed = false;   // the frame hook of this context
};
AnimationState& Anim() { return Context::Current().Get<AnimationState>(); }
std::vector<Ref<Animator>>& LiveAnimators() { return Anim().live; }
}  // namespace

// The result points into the states vector, so it is valid only while this controller exists and
// that vector is unchanged. With duplicate names the first state wins.
const AnimatorState* AnimatorController::FindState(const std::string& n) const {
    for (const auto& s : states)
        if (s.name == n) return &s;
    return nullptr;
}

// All or nothing: the first problem fills error, if given, and yields nullopt. Triggers and floats
// are read before states, and states before transitions, because the later parts are checked
// against the earlier ones.
std::optional<AnimatorController> AnimatorController::FromJson(const std::string& text, std::string* error) {
    using json = nlohmann::json;
    // Too deep a document is refused unparsed: copying its values would overflow the stack.
    json j = TextLimits::JsonDepthWithin(text) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    auto fail = [&](const std::string& m) -> std::optional<AnimatorController> {
        if (error) *error = m;
        return std::nullopt;
    };
    // Parsing runs with exceptions off, so a syntax error arrives here as a discarded value, just
    // like a document refused for its depth.
    if (j.is_discarded() || !j.is_object()) return fail("controller file is not a JSON object");
    AnimatorController c;
    try {
        c.name = j.value("name", "");
        c.defaultState = j.value("default", "");
        c.returnFade = j.value("returnFade", c.returnFade);
        for (const auto& t : j.value("triggers", json::array())) c.triggers.push_back(t.get<std::string>());
        // value() returns a copy, so it needs a name here: begin() and end() must come from the
        // same object.
        const json floats = j.value("floats", json::object());
        for (auto it = floats.begin(); it != floats.end(); ++it) c.floats[it.key()] = it.value().get<float>();
        const json states = j.value("states", json::array());
        for (const auto& s : states) {
            AnimatorState st;
            st.name = s.value("name", "");
            st.animation = s.value("animation", "");
            st.blendParameter = s.value("blend", "");
            st.loop = s.value("loop", true);
            st.duration = s.value("duration", 0.0f);
            st.speed = s.value("speed", 1.0f);
            for (const auto& m : s.value("motions", json::array())) {
                // The shape is checked before m[0] and m[1] are read; a wrong type inside the pair
                // throws and is reported by the catch below.
                if (!m.is_array() || m.size() != 2) return fail("controller '" + c.name + "': a motion is [animation, threshold]");
                st.motions.push_back({m[0].get<std::string>(), m[1].get<float>()});
            }
            // ApplyState takes the front and back motions as the ends of the range and looks for
            // neighbours between them, so file order must not matter.
            std::sort(st.motions.begin(), st.motions.end(),
                      [](const AnimatorMotion& a, const AnimatorMotion& b) { return a.threshold < b.threshold; });
            if (st.name.empty()) return fail("controller '" + c.name + "': every state needs a \"name\"");
            if (!st.blendParameter.empty() && !c.floats.count(st.blendParameter))
                return fail("controller '" + c.name + "': state \"" + st.name + "\" blends by \"" + st.blendParameter +
                            "\", which is not listed in \"floats\"");
            c.states.push_back(std::move(st));
        }
        const json transitions = j.value("transitions", json::array());
        for (const auto& t : transitions) {
            AnimatorTransition tr;
            tr.trigger = t.value("trigger", "");
            tr.from = t.value("from", "");
            tr.to = t.value("to", "");
            tr.fade = t.value("fade", tr.fade);
            // A transition without "to" fails here as well: it reads as an empty name, and no
            // accepted state has one.
            if (!c.FindState(tr.to))
                return fail("controller '" + c.name + "': a transition goes to \"" + tr.to + "\", which is not a state");
            if (!tr.from.empty() && !c.FindState(tr.from))
                return fail("controller '" + c.name + "': a transition leaves \"" + tr.from + "\", which is not a state");
            if (std::find(c.triggers.begin(), c.triggers.end(), tr.trigger) == c.triggers.end())
                return fail("controller '" + c.name + "': trigger \"" + tr.trigger + "\" is not listed in \"triggers\"");
            c.transitions.push_back(tr);
        }
        // This also refuses a controller with no states, so a parsed controller always has a state
        // to start in and return to.
        if (!c.FindState(c.defaultState)) return fail("controller '" + c.name + "': \"default\" must name one of its states");
    } catch (const json::exception& e) {
        return fail("controller '" + c.name + "': a value has the wrong type (" + e.what() + ")");
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& name) {
    struct ControllerCache {
        std::mutex mu;
        std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
    };
    auto& cc = Context::Current().Get<ControllerCache>();
    auto& cache = cc.cache;
    // Held through the read and parse, so two threads asking for the same name cannot both load
    // it.
    std::lock_guard lock(cc.mu);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    // The empty entry is made before loading. On failure it stays null, so later calls return null
    // from the cache without reading or logging again.
    auto& slot = cache[name];
    auto text = Resources::ReadFile("puppets/" + name + ".controller.json");
    if (!text) {
        Log::Error("animator controller '" + name + "' not found: expected content/puppets/" + name + ".controller.json");
        return nullptr;
    }
    std::string err;
    auto c = FromJson(*text, &err);
    if (!c) {
        Log::Error(err);
        return nullptr;
    }
    slot = std::make_shared<const AnimatorController>(std::move(*c));
    return slot;
}

// --- Animator ---

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    setTriggers_.clear();
    floats_.clear();
    // Both hold pointers into the previous controller's states, so neither may outlive the change
    // of controller. Pending triggers and float values are dropped with them.
    current_ = previous_ = {};
    fade_ = fadeTime_ = 0;
    // The default state's onEnter does not run here but on the first Advance, unless Play enters a
    // state before that.
    entered_ = false;
    cachedLength_ = -1;
    if (!controller_) return;
    floats_ = controller_->floats;
    current_.state = controller_->FindState(controller_->defaultState);
    AnimationSystem::EnsureInstalled();
}

// Checks a name against the controller and logs the first miss. The "t:" and "f:" prefixes let a
// trigger and a float of the same name each get their own warning, while "#none" is one key for
// all names used without a controller.
bool Animator::Knows(const std::string& name, bool trigger) const {
    if (!controller_) {
        if (warned_.insert("#none").second)
            Log::Warning("Animator on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                         "' has no controller — parameter \"" + name + "\" ignored");
        return false;
    }
    bool known = trigger ? std::find(controller_->triggers.begin(), controller_->triggers.end(), name) != controller_->triggers.end()
                         : controller_->floats.count(name) > 0;
    if (!known && warned_.insert((trigger ? "t:" : "f:") + name).second)
        Log::Warning("Animator '" + controller_->name + "' has no " + (trigger ? "trigger" : "float parameter") + " \"" + name +
                     "\" — ignored; add it to the controller");
    return known;
}

void Animator::SetTrigger(const std::string& name) {
    // Setting a trigger again gives it a new, higher number, so it becomes the newest one.
    if (Knows(name, true)) setTriggers_[name] = ++triggerSeq_;
}

void Animator::ResetTrigger(const std::string& name) {
    if (Knows(name, true)) setTriggers_.erase(name);
}

bool Animator::IsTriggerSet(const std::string& name) const { return setTriggers_.count(name) > 0; }

void Animator::SetFloat(const std::string& name, float value) {
    if (Knows(name, false)) floats_[name] = value;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    if (it != floats_.end()) return it->second;
    // Called only for its warning. floats_ starts as a copy of the controller's floats, so a name
    // not found here is unknown or there is no controller.
    Knows(name, false);
    return 0;
}

const std::string& Animator::currentState() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return current_.state ? current_.state->name : none;
}

void Animator::Play(const std::string& state) {
    if (!controller_) return;
    const AnimatorState* s = controller_->FindState(state);
    if (!s) {
        if (warned_.insert("s:" + state).second)
            Log::Warning("Animator '" + controller_->name + "' has no state \"" + state + "\" — ignored");
        return;
    }
    // Marks the entry as done, so the next Advance does not run onEnter a second time. Unlike a
    // transition, playing the current state restarts it from zero.
    entered_ = true;
    Enter(s, 0);
}

// Makes the current state the outgoing one and starts the new one at time zero. A change during a
// fade drops the state that was still fading out. The callback comes last, so it sees the new
// state and may itself call Play.
void Animator::Enter(const AnimatorState* state, float fade) {
    previous_ = current_;
    current_ = {state, 0};
    fade_ = previous_.state ? fade : 0;
    fadeTime_ = 0;
    cachedLength_ = -1;
    if (state->onEnter) state->onEnter(*this);
}

float Animator::StateLength(const AnimatorState& s, const Skeleton* sk) const {
    float len = s.duration;
    if (sk) {
        if (!s.animation.empty())
            if (const Animation* a = sk->data().FindAnimation(s.animation)) len = std::max(len, a->duration);
        for (const auto& m : s.motions)
            if (const Animation* a = sk->data().FindAnimation(m.animation)) len = std::max(len, a->duration);
    }
    return len;
}

namespace {
// The first component that holds a skeleton decides, even if its skeleton is null.
Skeleton* SkeletonOn(const Component* c) {
    if (!c->gameObject()) return nullptr;
    for (const auto& comp : c->gameObject()->components())
        if (auto* h = dynamic_cast<SkeletonHolder*>(comp.get())) return h->skeleton();
    return nullptr;
}
}  // namespace

void Animator::Advance(float dt) {
    if (!controller_ || !current_.state) return;
    if (!entered_) {
        // Set before the callback, so a SetController inside it can clear the flag again and have
        // the new default state's onEnter run on the next Advance.
        entered_ = true;
        if (current_.state->onEnter) current_.state->onEnter(*this);
        if (!controller_ || !current_.state) return;  // the callback may change the controller
    }
    // The newest set trigger that some transition can use wins (one leaving this state before
    // an any-state one); triggers set before it are dropped, so a stale mood never plays late.
    const AnimatorTransition* chosen = nullptr;
    // With "happy" set as 3 and "idle" as 5, both usable, "idle" is chosen and both are erased. If
    // only "happy" is usable, it is chosen and "idle" stays set for later. The comparison is
    // strict, so for one trigger the first transition found is kept.
    std::uint64_t chosenSeq = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& t : controller_->transitions) {
            bool fromHere = pass == 1 ? t.from.empty() : t.from == current_.state->name;
            if (!fromHere) continue;
            auto it = setTriggers_.find(t.trigger);
            if (it != setTriggers_.end() && (!chosen || it->second > chosenSeq)) {
                chosen = &t;
                chosenSeq = it->second;
            }
        }
    if (chosen) {
        std::erase_if(setTriggers_, [chosenSeq](const auto& kv) { return kv.second <= chosenSeq; });
        const AnimatorState* to = controller_->FindState(chosen->to);
        if (to && to != current_.state) Enter(to, chosen->fade);
    }
    current_.time += dt * current_.state->speed;
    if (previous_.state) {
        previous_.time += dt * previous_.state->speed;
        fadeTime_ += dt;
        // A fade of zero ends on the first step, since the progress is then already at the limit.
        if (fadeTime_ >= fade_) previous_ = {};
    }
    if (!current_.state->loop) {
        // Measured once per entry, as it searches components and animations; Enter and
        // SetController reset it to -1.
        if (cachedLength_ < 0) cachedLength_ = StateLength(*current_.state, SkeletonOn(this));
        // At length 1.0, a clock going from 0.98 to 1.03 enters the default state at time 0; the
        // extra 0.03 is not carried over. A default state that is itself a one-shot has nowhere to
        // return to, so its clock is held at the end.
        if (current_.time >= cachedLength_) {
            const AnimatorState* def = controller_->FindState(controller_->defaultState);
            if (def && def != current_.state) Enter(def, controller_->returnFade);
            else current_.time = cachedLength_;
        }
    }
}

// Adds one state's share of the pose. A state may have both a single animation and motions, and
// then both are applied with the given weight.
void Animator::ApplyState(const Playing& p, Skeleton& sk, float weight) const {
    const AnimatorState& s = *p.state;
    if (!s.animation.empty()) sk.Apply(s.animation, p.time, s.loop, weight);
    if (s.motions.empty()) return;
    // 1D blend: the two motions around the parameter share the weight; time runs as a shared
    // phase so feet and tails of neighbouring motions stay in step.
    float v = 0;
    if (auto it = floats_.find(s.blendParameter); it != floats_.end()) v = it->second;
    std::vector<std::pair<const Animation*, float>> parts;
    const auto& m = s.motions;
    // Values outside the thresholds are clamped to the end motions. A single motion gets full
    // weight whatever the parameter is.
    if (v <= m.front().threshold || m.size() == 1) {
        parts.push_back({sk.data().FindAnimation(m.front().animation), 1.0f});
    } else if (v >= m.back().threshold) {
        parts.push_back({sk.data().FindAnimation(m.back().animation), 1.0f});
    } else {
        for (std::size_t i = 0; i + 1 < m.size(); ++i) {
            // With thresholds 0 and 1 and v = 0.25, the weights are 0.75 and 0.25. A value exactly
            // on an inner threshold matches the lower pair first, with f = 1, and the break keeps
            // the next pair from being added too.
            if (v >= m[i].threshold && v <= m[i + 1].threshold) {
                float span = m[i + 1].threshold - m[i].threshold;
                float f = span > 0 ? (v - m[i].threshold) / span : 0;
                parts.push_back({sk.data().FindAnimation(m[i].animation), 1 - f});
                parts.push_back({sk.data().FindAnimation(m[i + 1].animation), f});
                break;
            }
        }
    }
    // The cycle length is the weighted mean of the durations. For 1.0 and 2.0 seconds at weights
    // 0.75 and 0.25 it is 1.25, so at time 0.5 the phase is 0.4 and the motions are sampled at 0.4
    // and 0.8 seconds. Animations that were not found add neither length nor pose.
    float length = 0;
    for (auto& [a, w] : parts)
        if (a) length += a->duration * w;
    float phase = length > 0 ? Repeat(p.time, length) / length : 0;
    for (auto& [a, w] : parts)
        if (a) sk.Apply(*a, phase * a->duration, true, w * weight);
}

void Animator::ApplyPose(Skeleton& sk) const {
    if (!controller_ || !current_.state) return;
    // The two weights sum to 1: 0.05 seconds into a 0.2 second fade, the old state gets 0.75 and
    // the new one 0.25. Testing fade_ first avoids dividing by zero and gives the new state full
    // weight.
    float f = (previous_.state && fade_ > 0) ? Clamp01(fadeTime_ / fade_) : 1;
    if (previous_.state && f < 1) ApplyState(previous_, sk, 1 - f);
    ApplyState(current_, sk, f);
}

void Animator::OnEnable() {
    AnimationSystem::EnsureInstalled();
    LiveAnimators().push_back(Ref<Animator>(this));
}

void Animator::OnDisable() {
    // Removes this animator and, in the same pass, handles whose object is gone.
    std::erase_if(LiveAnimators(), [this](const Ref<Animator>& r) { return !r || r.get() == this; });
}

// --- The animation stage ---

namespace puppet_registry {
std::vector<Ref<Component>>& LiveHolders();
}

void AnimationSystem::EnsureInstalled() {
    bool& installed = Anim().installed;
    // A second hook in the same context would step the stage twice a frame and run every clock at
    // double speed.
    if (installed) return;
    installed = true;
    Engine::AddFrameHook(FrameStage::Animation, [] { Step(Time::deltaTime()); });
}

// Runs in two passes so that no skeleton is posed before all the animators have advanced, since
// one animator's callback may change another's state.
void AnimationSystem::Step(float dt) {
    // Objects destroyed without being disabled first (a world reset) leave empty handles.
    std::erase_if(LiveAnimators(), [](const Ref<Animator>& r) { return !r; });
    std::erase_if(puppet_registry::LiveHolders(), [](const Ref<Component>& r) { return !r; });
    // Copies: callbacks (onEnter) may enable or disable components.
    std::vector<Ref<Animator>> animators = LiveAnimators();
    for (auto& a : animators)
        if (a) a->Advance(dt);
    // Copied only after the animators have advanced, so a holder registered by a callback is posed
    // in this same step.
    std::vector<Ref<Component>> holders = puppet_registry::LiveHolders();
    for (auto& h : holders) {
        Component* c = h.get();
        if (!c) continue;
        auto* holder = dynamic_cast<SkeletonHolder*>(c);
        if (!holder || !holder->skeleton()) continue;
        Animator* an = c->GetComponent<Animator>();
        if (an && an->isActiveAndEnabled() && an->controller()) {
            Skeleton& sk = *holder->skeleton();
            // The order matters: states are added on top of the setup pose, so the last frame's
            // pose must be cleared first, and world transforms are computed from the finished
            // result.
            sk.ResetPose();
            an->ApplyPose(sk);
            sk.UpdateWorldTransform();
        } else {
            // Without an active animator that has a controller, the puppet poses itself and is
            // given the time step directly.
            holder->puppet().PoseOwn(dt);
        }
    }
}

}  // namespace engine
