// Stand-in for the sprite renderer that is still being built on another branch; removed when
// it lands. Only what the puppet's outline, silhouette and ground shadow need.
#pragma once
#include <memory>
#include <string>

#include "engine/anim/PuppetSnapshot.h"
#include "engine/core/Core.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    std::shared_ptr<const RgbaImage> image;   // the picture, drawn centred on the transform
    float pixelsPerUnit = 100;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    bool WantsUpdate() const override { return false; }

private:
    Color color_;
};

}  // namespace engine
