// The close-up view: one species large, painted as the newest dinosaur of its habitat, idling.
// `Inspect` builds the view from the controller's current species; `DinoInspect` sits on the
// species' close-up set and wakes its puppet.
#pragma once
#include <vector>

#include "engine/core/Core.h"

class Dinosaur;
class SO_Dinosaur;

class DinoInspect : public engine::Component {
public:
    engine::Ref<Dinosaur> dinosaur;            // the puppet inside the set
    const SO_Dinosaur* _dinoData = nullptr;

    // Paints the puppet (no colours: left as it is) and starts its idle cycle.
    void Init(const SO_Dinosaur* dinoData, const std::vector<engine::Color>* colors);

protected:
    void Start() override;                     // a second idle cycle, side by side with the first
};

class Inspect : public engine::Component {
public:
    engine::Ref<engine::Transform> InspectPrefabPlaceholder;  // parent of the close-up set
    const SO_Dinosaur* _dinoData = nullptr;                   // the species shown without the controller

protected:
    void Start() override;
};
