// SpriteRenderer: draws one sprite at its object's transform, tinted and optionally flipped.
#pragma once
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer : public Renderer {
public:
    // --- Sprite ---
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }

    // --- Look ---
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool f) { flipX_ = f; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool f) { flipY_ = f; }

    // --- Renderer ---
    Bounds bounds() const override;   // the sprite's rectangle through the transform; empty box at the object without a sprite
    void Render(DrawList& list) override;

private:
    void RenderSliced(DrawList& list, const Matrix4x4& m);
    std::shared_ptr<Sprite> sprite_;
    Color color_{1, 1, 1, 1};
    bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
