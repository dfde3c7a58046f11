// Canvas: the root of a UI tree. A screen-space overlay canvas draws over every camera in
// screen pixels; a screen-space camera canvas sits in front of its camera and is sorted with
// the world's renderers by its sorting layer and order. CanvasScaler sizes the canvas from the
// reference resolution (1920x1080) so the UI keeps its proportions on any window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;
class DrawList;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    // --- Mode ---
    RenderMode renderMode() const { return mode_; }
    void SetRenderMode(RenderMode m) { mode_ = m; }
    Camera* worldCamera() const;                    // camera mode; null falls back to overlay
    void SetWorldCamera(Camera* c);
    float planeDistance = 10;                       // world units in front of the camera

    // --- Sorting (among overlay canvases, or among the world's renderers in camera mode) ---
    int sortingOrder() const { return order_; }
    void SetSortingOrder(int o) { order_ = o; }
    const std::string& sortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    int sortingLayerID() const { return layerId_; }

    // --- Scale ---
    float scaleFactor() const { return scaleFactor_; }  // screen pixels per canvas unit
    bool isRootCanvas() const;
    RectTransform* rectTransform() const;
    Camera* EffectiveCamera() const;                  // null when drawn as an overlay

    // Draws this canvas's tree (the render pipeline sets the view first).
    void Draw(DrawList& list);

    // Places every root canvas and its elements (before input and drawing).
    static void UpdateAll();
    static const std::vector<Canvas*>& All();
    std::uint64_t creationSequence() const { return creation_; }   // ties in sorting go by it

private:
    friend class CanvasScaler;
    void UpdateRoot();
    RenderMode mode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> camera_;
    int order_ = 0;
    int layerId_ = 0;
    float scaleFactor_ = 1;
    std::size_t registryIndex_ = 0;
    std::uint64_t creation_ = 0;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;   // 0 follows the width, 1 the height
    bool expand = false;               // instead: the whole reference rectangle always fits, the canvas grows the other way
    float scaleFactor = 1;             // constant pixel size mode
    float ComputeScale(int screenWidth, int screenHeight) const;
};

}  // namespace engine
