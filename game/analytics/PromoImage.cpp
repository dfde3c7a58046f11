#include "game/analytics/PromoImage.h"

#include "engine/core/Core.h"
#include "engine/platform/Application.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "game/analytics/ImageHeader.h"

using namespace engine;

namespace {
// A picture decoded on the worker arrives with its texture. One that did not (no decoder was
// wired) is decoded here once, under the same caps.
std::shared_ptr<Texture> TextureOf(const PromoSpriteRef& s) {
    if (s->texture) return s->texture;
    std::string error;
    auto tex = ImageDecode::Capped(s->bytes, "cross-promotion picture", &error);
    if (!tex) Log::Warning("PromoImage: " + error);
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
    auto tex = TextureOf(sprite);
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
    // A header that reads well is not enough: the picture must decode too, within its caps.
    // Called on a worker thread, so it only makes the texture; the device upload waits for
    // the first draw on the main thread.
    AnalyticsUiSeam::decodeImage = [](const std::string& bytes) -> PromoSpriteRef {
        PromoSpriteRef header = ImageHeader::ToSprite(bytes);
        if (!header) return nullptr;
        std::string error;
        auto tex = ImageDecode::Capped(bytes, "cross-promotion picture", &error);
        if (!tex) {
            Log::Warning("cross promotion: " + error);
            return nullptr;
        }
        auto s = std::make_shared<PromoSprite>(*header);
        s->texture = std::move(tex);
        return s;
    };
}
