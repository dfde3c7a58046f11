// The few UI and platform facts the analytics components need, kept behind one small seam so
// they build and test before the UI is wired. Wiring them to the real UI is four lines:
//
//   AnalyticsUiSeam::findButton = [](engine::GameObject& g) -> engine::Component* { return g.GetComponent<engine::Button>(); };
//   AnalyticsUiSeam::clickEvent = [](engine::Component& b) { return &static_cast<engine::Button&>(b).onClick; };
//   AnalyticsUiSeam::openUrl    = [](const std::string& url) { engine::Application::OpenURL(url); };
//   AnalyticsUiSeam::decodeImage = ...;  // engine::Texture::FromBytes, falling back on null
//
// and an image target component that puts a PromoSprite on an engine::Image.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Core.h"

namespace engine {
class Texture;
}

// A picture for the cross-promotion button: downloaded bytes or art set in the scene.
struct PromoSprite {
    std::string art;           // name of scene-set art (the defaults); empty for a download
    std::string bytes;         // encoded PNG or JPEG of a download
    std::string format;        // "png" or "jpeg" for a download
    int width = 0;             // pixels
    int height = 0;            // pixels
    engine::Rect rect;         // the part of the texture shown: the whole of it
    engine::Vector2 pivot;     // (0, 0): the bottom-left corner
    // The decoded picture of a download, made by the decoder off the main thread so that
    // showing it costs the frame nothing; null when the decoder only read the header.
    std::shared_ptr<engine::Texture> texture;
};
using PromoSpriteRef = std::shared_ptr<const PromoSprite>;

// The component that shows the cross-promotion picture (an image adapter in the scene).
class RemoteImageTarget : public engine::Component {
public:
    virtual void ShowSprite(const PromoSpriteRef& sprite) = 0;
};

struct AnalyticsUiSeam {
    using ButtonFinder = std::function<engine::Component*(engine::GameObject&)>;
    using ClickEvent = std::function<engine::Event<>*(engine::Component&)>;
    using UrlOpener = std::function<void(const std::string&)>;
    using ImageDecoder = std::function<PromoSpriteRef(const std::string& bytes)>;

    static inline ButtonFinder findButton;  // the button component on an object, or null
    static inline ClickEvent clickEvent;    // that button's click event
    static inline UrlOpener openUrl;        // hands a link to the system (browser or store)
    // Turns downloaded bytes into a sprite, or null when they are no usable image. Runs on a
    // worker thread. Unset, the PNG/JPEG header check is used.
    static inline ImageDecoder decodeImage;

    // Forgets every wiring (tests).
    static void Reset() {
        findButton = {};
        clickEvent = {};
        openUrl = {};
        decodeImage = {};
    }
};
