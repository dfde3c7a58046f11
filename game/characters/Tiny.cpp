#include "game/characters/Tiny.h"

#include "engine/audio/AudioSource.h"

using engine::Log;

void Tiny::OnEnable() {
    EventsManager* hub = EventsManager::Instance.get();
    if (!hub) {
        Log::Warning("Tiny: no EventsManager in the game; the guide will not cheer or celebrate");
        return;
    }
    hub_ = hub;
    boneToken_ = hub->boneDone.Add([this](Bone* bone) { Happy(static_cast<const void*>(bone)); });
    pieceToken_ = hub->PieceDone.Add([this] { Happy(); });
    areaToken_ = hub->AreaSelected.Add([this](int area) { Happy(area); });
    openToken_ = hub->CelebrationOpen.Add([this] { Celebration(); });
    closedToken_ = hub->CelebrationClosed.Add([this] { Out(); });
}

void Tiny::OnDisable() {
    if (EventsManager* hub = hub_.get()) {
        hub->boneDone.Remove(boneToken_);
        hub->PieceDone.Remove(pieceToken_);
        hub->AreaSelected.Remove(areaToken_);
        hub->CelebrationOpen.Remove(openToken_);
        hub->CelebrationClosed.Remove(closedToken_);
    }
    hub_.Reset();
    boneToken_ = pieceToken_ = areaToken_ = openToken_ = closedToken_ = 0;
}

void Tiny::In() { Trigger("in"); }
void Tiny::Out() { Trigger("out"); }
void Tiny::Celebration() { Trigger("celebration"); }

void Tiny::Happy() {
    if (!happyClips.empty()) {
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
