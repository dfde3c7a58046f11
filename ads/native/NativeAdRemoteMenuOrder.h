// Moves a native-ad menu element to the position the remote settings give (NativeAdOrder),
// or to the scene's own position when the remote value is negative, once the native ad is in.
#pragma once
#include "ads/native/NativeAdDisplay.h"
#include "engine/core/Core.h"

namespace Quorvel {

class NativeAdRemoteMenuOrder : public engine::Component {
public:
    // --- Settings (the scene's) ---
    engine::Ref<NativeAdDisplay> m_nativeAdDisplay;
    engine::Ref<engine::GameObject> m_nativeAdMenuElementGO;
    int m_menuOrder = -1;  // sibling index, 0 = first; negative: leave it where it is

    void SetMenuOrder();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::EventToken token_ = 0;
};

}  // namespace Quorvel
