// Shows a cross-promotion picture on a UI image: the scene's default art, or a downloaded one.
#pragma once
#include "engine/ui/Image.h"
#include "game/analytics/CrossPromoSeams.h"

class PromoImage : public RemoteImageTarget {
public:
    engine::Ref<engine::Image> image;  // the button's picture; set in the scene
    void ShowSprite(const PromoSpriteRef& sprite) override;
};

// Connects the analytics components' small UI seam to the engine's buttons, URL opener and
// image decoder. Called once at start-up.
void WireAnalyticsToEngine();
