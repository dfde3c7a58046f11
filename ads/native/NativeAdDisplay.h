// The description of one native-ad layout in a scene: where each part of the ad is drawn and
// which object registers it for clicks. Nothing in the app fills it yet; a native-ad adapter
// that does raises OnNativeAdInitialized once the layout is filled.
#pragma once
#include <vector>

#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Quorvel {

struct NativeItemText {
    engine::Ref<engine::Text> m_display;
    engine::Ref<engine::GameObject> m_registrable;
};
struct NativeItemImage {
    engine::Ref<engine::Image> m_display;
    engine::Ref<engine::GameObject> m_registrable;
};

class NativeAdDisplay : public engine::Component {
public:
    // --- Layout (the scene's) ---
    engine::Ref<engine::GameObject> m_nativeAdGO;  // hidden to make the ad disappear
    NativeItemText m_headline, m_advertiser, m_body, m_store, m_price, m_stars, m_callToAction;
    NativeItemImage m_icon, m_adChoice;
    std::vector<NativeItemImage> m_images;
    engine::Ref<engine::Transform> m_starImagesHolder;
    std::vector<engine::Ref<engine::Image>> m_starImages;

    // --- Which parts the filled ad has ---
    bool _headlineActive = false, _advertiserActive = false, _bodyActive = false, _storeActive = false, _priceActive = false,
         _starsActive = false, _callToActionActive = false, _iconActive = false, _adChoiceActive = false,
         _starImagesActive = false;

    // --- Events and state ---
    engine::Event<> OnNativeAdInitialized;  // the layout has been filled
    engine::EventSystem* _eventSystem = nullptr;  // the scene's UI event system, looked up when needed
    bool _isCollisionEnabled = true;
};

}  // namespace Quorvel
