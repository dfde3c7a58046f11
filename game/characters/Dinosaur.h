// The dinosaur puppet: drives the species' skeleton, paints its colour areas (slots tagged
// Part1, Part2, ...) and puts it into one of five settings — colouring, feeding, unlock card,
// museum, close-up. Moods are triggers of the mood animator on the skeleton's object.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonRenderer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/render/SpriteRenderer.h"

// Whether a slot's name carries a colour area's tag ("Part1") as a whole: "tail_Part1" does,
// "tail_Part10" does not.
bool SlotHasAreaTag(const std::string& slotName, const std::string& tag);

class Dinosaur : public engine::Component {
public:
    struct TransformValues {
        engine::Vector3 Position;                // world position
        engine::Vector3 Scale{1, 1, 1};          // local scale
    };

    // --- Set in the template ---
    engine::Ref<engine::SkeletonGraphic> skeletonGraphic;    // the puppet on the unlock card
    engine::Ref<engine::SkeletonRenderer> skeletonRenderer;  // the puppet everywhere else; carries the mood animator
    engine::Ref<engine::Transform> _ColorAreas;              // parent of the colouring scene's touch areas
    engine::Ref<engine::SpriteRenderer> _Outline;            // line drawing shown while colouring
    engine::Ref<engine::Transform> _Shadow;                  // dark silhouette shown while colouring
    engine::Ref<engine::Transform> _GroundShadow;            // shadow on the ground while feeding
    engine::Ref<engine::Transform> _Bowl;                    // the food bowl point; its parent is the bowl's art
    engine::Ref<engine::AudioSource> Roar;                   // plays the species' roar
    std::string puppetSlug;                                  // the species' puppet (content/puppets/<slug>.json)
    TransformValues colorValues;                             // placement in the colouring scene
    TransformValues eatValues;                               // placement in the feeding scene

    // --- State ---
    std::map<int, std::string> areaIndexToPart;              // area index -> slot-name tag ("Part1", ...)
    std::vector<engine::Color> DinoColors;                   // colour of each area; never cleared (see LoadSlots)
    engine::Ref<engine::Component> Skeleton;                 // the puppet component whose slots are painted
    engine::Ref<engine::Animator> _Animator;                 // the animator on skeletonRenderer's object

    // --- Settings ---
    void InitForColorGame(const std::shared_ptr<engine::AudioClip>& roar);
    void InitForEatingGame(const std::shared_ptr<engine::AudioClip>& roar, const std::vector<engine::Color>* colors);
    void InitForUnlockCanvas(const std::vector<engine::Color>* colors);
    void InitForMuseum(const std::vector<engine::Color>* colors);
    void InitForInspect(const std::vector<engine::Color>* colors);

    // --- Painting ---
    void LoadSlots();                                        // finds the areas of `Skeleton`
    void PaintArea(int area, engine::Color color);           // outside the areas: nothing happens
    void PaintFull(const std::vector<engine::Color>& colors);

    // --- Moods ---
    void MakeDinoIdle();                                     // starts an idle cycle
    void MakeDinoAlive(float time);                          // fades silhouette and outline, then "happy" and the roar
    void DinoEat();
    void DinoDislike();
    void MakeDinoDead();
    engine::Transform* GetBowl() const { return _Bowl.get(); }

    // The skeleton whose slots are painted (null before an initialisation or without one).
    engine::Skeleton* skeleton() const;

protected:
    void Start() override;

private:
    void UseSkeleton(engine::Component* puppet);
    void SetMood(const char* trigger);
    engine::Routine IdleCycle();
};
