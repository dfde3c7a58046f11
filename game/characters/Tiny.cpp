/*
 * Turns hub events into animator triggers for the guide. OnEnable subscribes, each handler ends in
 * Trigger, and the Happy forms with a payload drop it and share one cheer.
 */
#include "game/characters/Tiny.h"

#include "engine/audio/AudioSource.h"

using engine::Log;

void Tiny::OnEnable() {
    // This first subscription doubles as the test for a hub: if it fails, one warning is logged
    // and the others are not tried.
    if (!EventsManager::Listen(subscriptions, &EventsManager::boneDone, [this](Bone* bone) { Happy(static_cast<const void*>(bone)); })) {
        Log::Warning("Tiny: no EventsManager in the game; the guide will not cheer or celebrate");
        return;
    }
    EventsManager::Listen(subscriptions, &EventsManager::PieceDone, [this] { Happy(); });
    EventsManager::Listen(subscriptions, &EventsManager::AreaSelected, [this](int area) { Happy(area); });
    EventsManager::Listen(subscriptions, &EventsManager::CelebrationOpen, [this] { Celebration(); });
    EventsManager::Listen(subscriptions, &EventsManager::CelebrationClosed, [this] { Out(); });
}

void Tiny::In() { Trigger("in"); }
void Tiny::Out() { Trigger("out"); }
void Tiny::Celebration() { Trigger("celebration"); }

void Tiny::Happy() {
    // Without clips the sound and its warning are skipped, yet the move still plays.
    if (!happyClips.empty()) {
        // Relies on Range leaving out its upper bound: with 3 clips the call is Range(0, 3), and
        // index 3 would be past the end.
        const auto& clip = happyClips[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(happyClips.size())))];
        if (auto* source = GetComponent<engine::AudioSource>())
            source->PlayOneShot(clip);
        else
            Log::Warning("Tiny: no AudioSource on '" + gameObject()->Path() + "' — add one to the guide template to hear its cheers");
    }
    Trigger("happy");
}
void Tiny::Happy(int /*area*/) { Happy(); }
void Tiny::Happy(const void* /*any*/) { Happy(); }

void Tiny::Trigger(const char* name) {
    if (auto* animator = _Animator.get())
        animator->SetTrigger(name);
    else
        Log::Warning(std::string("Tiny: no animator set, trigger '") + name + "' skipped — wire _Animator in the guide template");
}
