/*
 * Sets a menu element's sibling index when its native-ad layout reports that it is filled. Awake
 * subscribes and OnDestroy removes the handler; without a display nothing is subscribed.
 */
#include "ads/native/NativeAdRemoteMenuOrder.h"

#include "ads/manager/AdsManager.h"

namespace Quorvel {

void NativeAdRemoteMenuOrder::Awake() {
    NativeAdDisplay* display = m_nativeAdDisplay.get();
    if (!display) return;
    engine::Ref<NativeAdRemoteMenuOrder> self(this);
    token_ = display->OnNativeAdInitialized.Add([self] {
        if (auto* s = self.get()) s->SetMenuOrder();
    });
}

void NativeAdRemoteMenuOrder::OnDestroy() {
    if (NativeAdDisplay* display = m_nativeAdDisplay.get(); display && token_) display->OnNativeAdInitialized.Remove(token_);
    token_ = 0;
}

void NativeAdRemoteMenuOrder::SetMenuOrder() {
    // The remote value wins whenever it is 0 or more.
    int order = AdsManager::Instance ? AdsManager::Instance->AdsInfo().NativeAdOrder : -1;
    // Remote -1 with a scene value of 2 gives index 2; remote 0 gives 0 whatever the scene says.
    if (order < 0) order = m_menuOrder;
    if (order < 0) return;
    if (engine::GameObject* element = m_nativeAdMenuElementGO.get()) element->transform()->SetSiblingIndex(order);
}

}  // namespace Quorvel
