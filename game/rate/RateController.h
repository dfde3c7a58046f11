// The rating prompt: whether it shows at this start of its scene (RateController) and what its
// three buttons do (RateFunctions). From the second start on the prompt comes back at every
// start until the user rates from it or asks never to be asked again.
#pragma once
#include "engine/core/Core.h"

class RateFunctions;

class RateController : public engine::Component {
public:
    static inline engine::Ref<RateController> Instance;  // the latest one created

    // Preference keys, 32-bit integers.
    static constexpr const char* PP_RateTriedShow = "PP_TRIEDSHOW";  // 1 once the prompt's scene has started
    static constexpr const char* PP_NoShow = "PP_NoShow";            // 1 once rated from the prompt or declined for good

    engine::Ref<RateFunctions> rateFunctions;  // the prompt panel (inactive until shown)

    void ShowRate();   // shows the prompt panel
    void DoNotShow();  // the prompt never shows again

protected:
    void Awake() override;
    void Start() override;  // decides, once per start of the scene
};

// The prompt panel's buttons. The back key closes it, as the cross does.
class RateFunctions : public engine::Component {
public:
    void OpenRate();            // the rate button: the store's review flow, and never ask again
    void CloseRate();           // the cross: ask again at the next start
    void DontShowAgainRate();   // the crossed-out bell: never ask again

    bool WantsUpdate() const override { return true; }  // watches the back key

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Hide();
};

// Stores PP_NoShow = 1 and writes the preferences to disk at once.
void RateNeverAgain();
