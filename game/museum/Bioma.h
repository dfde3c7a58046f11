// One habitat of the museum. An open habitat wakes up to four of its species' saved dinosaurs
// (the newest on the first puppet); the closed habitat shows the species' silhouette. Its near
// and far layers shift against its offset from the centre of the view as the camera moves.
// Drags that start on a habitat move the camera; a tap opens the close-up of an open habitat
// and makes a closed one wobble and squeak (it has no dinosaur to show yet).
#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

class Dinosaur;
class SO_Dinosaur;

class Bioma : public engine::Component,
              public engine::IPointerClickHandler,
              public engine::IBeginDragHandler,
              public engine::IDragHandler,
              public engine::IEndDragHandler {
public:
    // --- Set in the template ---
    std::vector<engine::Ref<Dinosaur>> _Dinosaurs;         // puppets, inactive in the template
    engine::Ref<engine::Transform> Inside;                 // near parallax layer
    engine::Ref<engine::Transform> Far;                    // far parallax layer
    std::vector<engine::Ref<engine::GameObject>> DinoShapes;  // silhouettes by species ID (closed habitat)
    float insideMovement = 0.05f;
    float farMovement = 0.02f;
    engine::Ref<engine::SpriteRenderer> floor;             // its width spaces the carousel
    engine::Ref<engine::Transform> wobble;                 // what shakes when a closed habitat is touched
    engine::Ref<engine::AudioSource> lockedSound;          // its answer to that touch

    // --- State ---
    const SO_Dinosaur* _dinoData = nullptr;
    int ID = 0;
    bool isDragging = false;
    bool locked = false;                                   // set by InitLocked

    void Init(const SO_Dinosaur* dinoData);
    void InitLocked(const SO_Dinosaur* dinoData);
    void CameraDragging();                                 // parallax
    void LoadInspect();
    float FloorWidth() const;                              // world units; 0 without a floor
    // Its pictures (floor, near and far layers): made when it comes near the current habitat
    // (on the background rasteriser; each shows once it is up), let go of when it is left far
    // behind. ReleasePictures is true when it let go of any.
    void MakePictures();
    bool ReleasePictures();

    // Raised when a closed habitat answers a tap (tests and sound hooks).
    engine::Event<> LockedTapped;

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

protected:
    void OnEnable() override;
    void Start() override;

private:
    void WakePuppets();
    std::vector<engine::SpriteRenderer*> Pictures() const;
    engine::Tween wobbleTween_;
};
