// The game-wide notification hub. Scene components listen while enabled, through their
// `subscriptions` (dropped by the engine when they are disabled), and raise a notification only
// when someone listens.
#pragma once
#include <utility>

#include "engine/core/Core.h"
#include "engine/core/Subscriptions.h"

class Bone;
class FoodOption;

class EventsManager : public engine::Component {
public:
    static inline engine::Ref<EventsManager> Instance;  // first live hub wins

    engine::Event<> CelebrationOpen;              // victory celebration shown
    engine::Event<> CelebrationClosed;            // victory celebration faded out
    engine::Event<> DigGameStart;                 // a dig starts
    engine::Event<Bone*> boneDone;                // a bone was scratched free
    engine::Event<engine::Vector2> ScratchMe;     // a bone's hint: scratch here
    engine::Event<> boneScrathcing;               // a bone is being scratched
    engine::Event<> PieceDone;                    // a puzzle piece was placed
    engine::Event<int> ColorSelected;             // colour index
    engine::Event<int> AreaSelected;              // colour area index
    engine::Event<FoodOption*> FoodDropped;       // a food was dropped
    engine::Event<> FoodDisliked;                 // the dislike reaction is over
    engine::Event<> CameraDrag;                   // the museum camera moved

    // Adds `handler` to one of the live hub's notifications, held by `into`:
    //   EventsManager::Listen(subscriptions, &EventsManager::boneDone, [this](Bone* b) { ... });
    // False when there is no hub (nothing is added). The removal is skipped if the hub went first.
    template <typename... Args, typename F>
    static bool Listen(engine::Subscriptions& into, engine::Event<Args...> EventsManager::*which, F&& handler) {
        EventsManager* hub = Instance.get();
        if (!hub) return false;
        into.Add(hub, which, std::forward<F>(handler));
        return true;
    }

protected:
    void Awake() override { engine::RegisterFirstLive(Instance, this); }
};
