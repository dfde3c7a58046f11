/*
 * Keeps a button's picture and link matched to the manager's state: the downloaded pair once
 * loaded, the Android defaults before that. Enabling runs UpdateButtonState, which subscribes to
 * the ready event if the pair is still missing; the event then runs it again through
 * GetRemoteInfo. A click that goes through OpenThroughGate opens the link stored last.
 */
#include "game/analytics/RemoteButton.h"

#include "game/analytics/RemoteConfigManager.h"
#include "game/parental/ParentalGate.h"

void RemoteButton::OnEnable() { UpdateButtonState(); }

void RemoteButton::UpdateButtonState() {
    RemoteConfigManager* manager = RemoteConfigManager::Instance.get();
    if (!manager) {
        Debug::LogWarning("RemoteButton on '" + gameObject()->name() +
                          "': no RemoteConfigManager is live; put one on the persistent object of the splash scene");
        return;
    }
    // The manager sets this flag after storing both picture and link, so the two are taken
    // together.
    if (manager->m_crossPromoInfoLoaded) {
        Show(manager->m_crossPromoSprite);
        link = manager->m_cross_promo_linkURL;
        return;
    }
    if (subscriptions.empty()) {  // once while enabled
        engine::Ref<RemoteButton> self(this);
        subscriptions.Add(RemoteConfigManager::OnRemoteConfigReady, [self] {
            if (RemoteButton* me = self.get()) me->GetRemoteInfo();
        });
    }
    Show(manager->m_defaultCrossPromoImage_Android);
    link = manager->m_defaultCrossPromoLink_Android;
}

void RemoteButton::GetRemoteInfo() { UpdateButtonState(); }

void RemoteButton::OpenRemoteConfig() {
    engine::Log::Info(link);
    if (AnalyticsUiSeam::openUrl) AnalyticsUiSeam::openUrl(link);
}

// A link out of a children's game waits for an adult: nothing opens unless the gate is passed.
void RemoteButton::OpenThroughGate() {
    // The link is read when the gate calls back, not at the click.
    engine::Ref<RemoteButton> self(this);
    ParentalGate::Open([self] {
        if (RemoteButton* me = self.get()) me->OpenRemoteConfig();
    });
}

void RemoteButton::Show(const PromoSpriteRef& sprite) {
    if (RemoteImageTarget* target = img.get()) target->ShowSprite(sprite);
}
