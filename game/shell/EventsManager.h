// The game-wide notification hub. Scene components add their handlers while enabled and remove
// them when disabled; a component raises a notification only when someone listens.
#pragma once
#include "engine/core/Core.h"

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

    bool WantsUpdate() const override { return false; }

protected:
    void Awake() override { engine::RegisterFirstLive(Instance, this); }
};
