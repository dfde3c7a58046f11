#include "game/analytics/PromoImage.h"

#include "engine/core/Core.h"
#include "engine/platform/Application.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "game/analytics/ImageHeader.h"

using namespace engine;

namespace {
// The last download decoded: the check at download time and the button showing it share one
// decode. Keyed by the picture itself (weakly), so a new download never reuses an old texture.
struct LastDecode {
    std::weak_ptr<const PromoSprite> sprite;
    std::shared_ptr<Texture> texture;
};
LastDecode& Last() {
    static LastDecode last;
    return last;
}

std::shared_ptr<Texture> Decode(const PromoSpriteRef& s) {
    LastDecode& last = Last();
    if (last.sprite.lock() == s) return last.texture;
    auto tex = Texture::FromBytes(s->bytes.data(), s->bytes.size(), "cross-promotion picture");
    if (!tex || tex->isPlaceholder()) tex = nullptr;
    last = {s, tex};
    return tex;
}
}  // namespace

void PromoImage::ShowSprite(const PromoSpriteRef& sprite) {
    Image* target = image.get();
    if (!target || !sprite) return;
    if (!sprite->art.empty()) {
        target->SetSprite(Sprite::FromSvgFile(Resources::PathOf(sprite->art)));
        return;
    }
    auto tex = Decode(sprite);
    if (!tex) {
        Log::Warning("PromoImage: the downloaded picture cannot be shown; keeping the one on screen");
        return;
    }
    target->SetSprite(Sprite::Create(tex, 100));
}

void WireAnalyticsToEngine() {
    AnalyticsUiSeam::findButton = [](GameObject& g) -> Component* { return g.GetComponent<Button>(); };
    AnalyticsUiSeam::clickEvent = [](Component& b) { return &static_cast<Button&>(b).onClick; };
    AnalyticsUiSeam::openUrl = [](const std::string& url) { Application::OpenURL(url); };
    // A header that reads well is not enough: the picture must decode too.
    AnalyticsUiSeam::decodeImage = [](const std::string& bytes) -> PromoSpriteRef {
        PromoSpriteRef s = ImageHeader::ToSprite(bytes);
        if (!s || !Decode(s)) return nullptr;
        return s;
    };
}
