// Turns drags into camera movement in the museum: the grabbed world point stays under the
// finger; on release a quick swipe moves on to the next or previous habitat, and the camera
// glides to the current one with the swipe sound. It sits on the controller's persistent
// drag surface under the camera, which takes the drags that start between habitats; habitats
// pass on the drags that start on them.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"

namespace engine {
class Camera;
}

class CameraDrag : public engine::Component,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
public:
    static inline engine::Ref<CameraDrag> Instance;  // the latest wins

    float panSpeed = 1;                              // seconds of the glide to the current habitat
    float ForceToSwitch = 50;                        // screen pixels per pointer event that make a swipe
    engine::Ref<engine::AudioSource> _AudioSource;
    std::shared_ptr<engine::AudioClip> _SwipClip;

    float BeginDragPosition = 0;                     // world x under the finger at the start
    std::vector<float> dragDelta{0, 0, 0};           // the last three horizontal movements, oldest first
    engine::Ref<engine::Camera> mainCamera;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    // Raises the hub's camera notification, so the habitats' layers follow the camera.
    static void RaiseCameraDrag();

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Camera* Cam();
    void Push(float delta);
};
