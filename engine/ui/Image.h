// Image: a sprite (or a flat colour when it has none) stretched over its rectangle.
#pragma once
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Sliced: nine pieces from the sprite's border (see SpriteBorder): the corners at their own size
// on the canvas, the edges stretched along them, the middle both ways; a rectangle smaller than
// two borders shrinks its corners to fit.
enum class ImageType { Simple, Filled, Sliced };
enum class FillMethod { Horizontal, Vertical };
// Where a touch hits an image: its whole rectangle, the circle inside the drawn picture (round
// buttons), or the picture's own opaque pixels.
enum class HitShape { Rectangle, Circle, Alpha };

class Image : public Graphic {
public:
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    bool preserveAspect = false;    // fit the sprite inside the rectangle, centred
    bool coverAspect = false;       // with preserveAspect: cover the whole rectangle instead, centred (a background)
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;           // filled type: 0..1 from the left (or bottom)
    void SetNativeSize();           // rectangle = the sprite's size in canvas units at 100 px a unit
    HitShape hitShape = HitShape::Rectangle;
    float alphaHitThreshold = 0.1f;  // Alpha: a pixel at least this opaque takes the touch

    // The part of the rectangle the picture covers (local units; all of it unless preserveAspect).
    Rect DrawnRect() const;
    bool HitsLocalPoint(Vector2 local) const override;

    void Render(DrawList& list) override;

private:
    bool sliced() const;
    void RenderSliced(DrawList& list, Rect r, Color col);
    std::shared_ptr<Sprite> sprite_;
};

}  // namespace engine
