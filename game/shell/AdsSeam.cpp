/*
 * Passes each advert request to the function connected for it, or writes a log line when that
 * function is empty, so callers need no check of their own.
 */
#include "game/shell/AdsSeam.h"

#include "engine/core/Log.h"

namespace {
AdsSeam::Hooks& Current() {
    // Built on first use, so a Connect made during another file's static initialisation still
    // finds it ready.
    static AdsSeam::Hooks h;
    return h;
}
}  // namespace

void AdsSeam::Connect(Hooks hooks) { Current() = std::move(hooks); }
void AdsSeam::Disconnect() { Current() = Hooks{}; }

void AdsSeam::ShowBanner(bool collapsible) {
    if (Current().ShowBanner) return Current().ShowBanner(collapsible);
    engine::Log::Info(std::string("Ads: banner requested (collapsible ") + (collapsible ? "true" : "false") +
                      "); no ads manager connected");
}

void AdsSeam::HideBanner() {
    if (Current().HideBanner) return Current().HideBanner();
    engine::Log::Info("Ads: hide banner requested; no ads manager connected");
}

void AdsSeam::ShowInterstitialAd() {
    if (Current().ShowInterstitialAd) return Current().ShowInterstitialAd();
    engine::Log::Info("Ads: interstitial requested; no ads manager connected");
}
