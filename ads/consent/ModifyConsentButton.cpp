/*
 * Keeps a button hidden until the ads manager reports that the consent form can be modified, then
 * shows it and drops the subscription; a click opens the form through the manager.
 */
#include "ads/consent/ModifyConsentButton.h"

#include "ads/manager/AdsManager.h"

namespace Quorvel {

void ModifyConsentButton::Start() {
    if (AdsManager::Instance && AdsManager::Instance->IsConsentFormModificationEnabled()) {
        OnConsentFormModificationEnabled();
        return;
    }
    if (engine::GameObject* b = _buttonObject.get()) b->SetActive(false);
    engine::Ref<ModifyConsentButton> self(this);
    token_ = AdsManager::OnConsentFormModificationEnabled.Add([self] {
        if (ModifyConsentButton* m = self.get()) m->OnConsentFormModificationEnabled();
    });
}

void ModifyConsentButton::OnConsentFormModificationEnabled() {
    if (engine::GameObject* b = _buttonObject.get()) b->SetActive(true);
    // A zero token means nothing is subscribed, as when Start finds modification already enabled.
    // Resetting it keeps OnDestroy from removing the handler twice.
    if (token_) AdsManager::OnConsentFormModificationEnabled.Remove(token_);
    token_ = 0;
}

void ModifyConsentButton::OnDestroy() {
    if (token_) AdsManager::OnConsentFormModificationEnabled.Remove(token_);
    token_ = 0;
}

void ModifyConsentButton::ButtonClick() {
    if (AdsManager::Instance) AdsManager::Instance->ShowConsentForm();
}

}  // namespace Quorvel
