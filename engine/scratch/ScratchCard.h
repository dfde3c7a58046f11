// Scratch surfaces: an erasable cover over whatever lies beneath, scratched with a round
// brush along the pointer's whole path.
//
// Index
//   ScratchCard   the component: size, brush, progress notice, Fill/Reset, strokes
//   ScratchInput  hands pointer samples (world points) to every enabled card
//
// Each card keeps its own mask (engine/scratch/ScratchMask.h), so several cards stacked at
// one place (layers of earth, a bone's own patch) are erased by the same finger at once and
// each reports the fraction of its own area.
#pragma once
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scratch/ScratchMask.h"

namespace engine {

class ScratchCard : public Component {
public:
    // --- Settings (set by the scene builder before the card first runs) ---
    Vector2 size{1, 1};            // world units in the card's local space, centred on its pivot
    float texelsPerUnit = 108;     // mask resolution; 108 is one texel per pixel of a 1080-high screen
    float brushRadius = 0.45f;     // world units
    bool scratchable = true;       // false: the pointer leaves it alone (Fill/Reset still work)

    // --- Progress ---
    // Raised with the erased fraction of this card's own area each time it changes: by the
    // brush, by Fill and by Reset.
    Event<float> onProgress;
    float progress();              // erased fraction now, 0..1

    // --- State ---
    void Fill();                   // the whole card is erased at once
    void Reset();                  // covered again
    int Recount();                 // full pass over the mask; for checks only

    // --- Brushing (world points; a pointer id per finger) ---
    void BeginStroke(int pointer, Vector2 world);
    void StrokeTo(int pointer, Vector2 world);
    void EndStroke(int pointer);
    Vector2 WorldToMask(Vector2 world) const;   // mask coordinates, row 0 at the top

    ScratchMask& mask();
    bool WantsUpdate() const override { return false; }
    std::string TypeName() const override { return "ScratchCard"; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void EnsureMask();
    void Erase(Vector2 fromMask, Vector2 toMask);
    void Report(int before);
    float BrushInTexels() const;

    ScratchMask mask_;
    bool hasMask_ = false;
    std::map<int, Vector2> lastSample_;  // mask coordinates of each pointer's last sample
};

// The pointer's way into the cards: the input layer (or a test) reports each sample once,
// as a world point, and every enabled, scratchable card takes it.
class ScratchInput {
public:
    static void PointerDown(int pointer, Vector2 world);
    static void PointerMove(int pointer, Vector2 world);
    static void PointerUp(int pointer);
    static const std::vector<ScratchCard*>& cards();

private:
    friend class ScratchCard;
    static void Register(ScratchCard* c);
    static void Unregister(ScratchCard* c);
};

}  // namespace engine
