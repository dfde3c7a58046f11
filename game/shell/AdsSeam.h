// The three requests the scene flow makes to the ads manager, behind one replaceable seam: the
// ads library connects its manager here; until it does, each request is only logged.
#pragma once
#include <functional>

class AdsSeam {
public:
    struct Hooks {
        std::function<void(bool collapsible)> ShowBanner;
        std::function<void()> HideBanner;
        std::function<void()> ShowInterstitialAd;
    };

    // --- Wiring ---
    static void Connect(Hooks hooks);  // a missing hook falls back to the log line
    static void Disconnect();          // back to logging only

    // --- Requests (whether an advert shows is the ads manager's decision) ---
    static void ShowBanner(bool collapsible);
    static void HideBanner();
    static void ShowInterstitialAd();
};
