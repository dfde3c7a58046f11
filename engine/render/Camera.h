// Camera: an orthographic view of the world onto the whole screen.
// Screen points are pixels with the origin at the bottom-left, y up; viewport points are 0..1
// across the screen; z of a screen or viewport point is the distance in front of the camera.
// The camera looks along +z and is not rotated.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class CameraClearFlags { SolidColor, Nothing };

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // --- Finding ---
    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();
    static const std::vector<Camera*>& allCameras();   // every camera that exists
    std::uint64_t creationSequence() const { return creation_; }

    // --- View ---
    // Half the view height in world units: the size set, or more on a screen narrower than the
    // minimum width asks for (so a 4:3 screen shows what a 16:9 one shows, and more above and below).
    float orthographicSize() const;
    void SetOrthographicSize(float s) { orthographicSize_ = s > 1e-4f ? s : 1e-4f; }
    float minimumWidth() const { return minimumWidth_; }
    void SetMinimumWidth(float w) { minimumWidth_ = w > 0 ? w : 0; }   // world units always in view across; 0: none
    bool orthographic() const { return true; }
    float aspect() const;                         // width / height of the screen
    int pixelWidth() const;
    int pixelHeight() const;
    float pixelsPerUnit() const;                  // screen pixels per world unit
    Rect worldRect() const;                       // the world area in view
    float depth() const { return depth_; }        // lower depths draw first
    void SetDepth(float d) { depth_ = d; }
    Color backgroundColor() const { return background_; }
    void SetBackgroundColor(Color c) { background_ = c; }
    CameraClearFlags clearFlags() const { return clear_; }
    void SetClearFlags(CameraClearFlags f) { clear_ = f; }

    // --- Conversions ---
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;

private:
    float orthographicSize_ = 5;
    float minimumWidth_ = 0;
    float depth_ = 0;
    Color background_{0.19f, 0.30f, 0.47f, 1};
    CameraClearFlags clear_ = CameraClearFlags::SolidColor;
    std::size_t registryIndex_ = 0;
    std::uint64_t creation_ = 0;
};

}  // namespace engine
