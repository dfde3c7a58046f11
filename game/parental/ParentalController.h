// The parental area's panel: a year-of-birth gate a young child cannot pass, then the parents'
// menu with links to the store, the publisher's pages and the privacy policy. The back key
// closes whichever part is open. Links open only from here, after the gate.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Core.h"

namespace engine {
class Animator;
class Text;
class VerticalLayoutGroup;
}  // namespace engine

// The gate's accepted ages, in whole years (both included).
struct ParentalGateSettings {
    int minAge = 18;
    int maxAge = 99;
};

// The publisher's addresses (content/services/publisher.json).
struct PublisherLinks {
    std::string moreGames = "market://search?q=pub:Plinket";  // the store's list of the publisher's games
    std::string twitter, facebook, instagram, tiktok;          // social pages
    std::string website;
    std::string privacy;                                        // privacy-policy page

    // Reads the file's "more_games", "twitter", "facebook", "instagram", "tiktok", "website" and
    // "privacy"; a missing file or key keeps the default (empty: that link is not offered).
    static PublisherLinks Load(const std::string& relativePath = "services/publisher.json");
};

class ParentalController : public engine::Component {
public:
    // --- Scene wiring ---
    engine::Ref<engine::Text> solution;         // the digits typed so far
    engine::Ref<engine::Animator> _animNumeros, _animInfo;  // "CloseTrigger" plays their close
    bool isAdult = false;                       // the gate was passed since the panel opened
    engine::Ref<engine::GameObject> numeros;    // the number pad
    engine::Ref<engine::GameObject> info;       // the parents' menu
    engine::Ref<engine::VerticalLayoutGroup> hlg;  // the menu's list of buttons; may be unset
    ParentalGateSettings ages;
    std::string URL_MORE_Android = "market://search?q=pub:Plinket";
    std::string URL_TWITTER, URL_FACEBOOK, URL_INSTAGRAM, URL_TIKTOK;
    std::string URL_LUMIDORE;
    std::string URL_PRIVACY;
    void UseLinks(const PublisherLinks& links);

    // --- Opening ---
    // Opens the panel on the number pad. With `onPassed`, a passing year runs it and closes the
    // panel instead of showing the parents' menu (a link from elsewhere that needs an adult).
    void Open(std::function<void()> onPassed = {});

    // --- The gate ---
    void PutChar(int i);
    void CheckSolution();

    // --- Closing ---
    void CloseNumeros();
    void CloseInfo();
    void CloseFromBackground();   // the back key: the menu if it is open, else the pad
    void Disable();

    // --- The parents' menu ---
    void RateApp();
    void MoreGames();
    void OpenTwitter();
    void OpenFacebook();
    void OpenInstagram();
    void OpenTiktok();
    void OpenLumidore();
    void OpenPrivacy();

    static int CurrentYear();     // the local calendar year
    static constexpr float kCloseSeconds = 0.2f;  // game time from a close to deactivation

    bool WantsUpdate() const override { return true; }  // watches the back key

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void StartLayoutRefresh();
    engine::Routine RefreshLayout();
    engine::Routine DisableAfterClose();
    void OpenLink(const std::string& url, const char* what);
    std::function<void()> onPassed_;
    engine::Coroutine closing_{};
    bool isClosing_ = false;
};
