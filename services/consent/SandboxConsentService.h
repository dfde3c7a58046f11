// The desktop stand-in for the consent-form SDK. It decides whether the privacy options are
// required from the request's debug geography or, without one, from the device's country
// (the European Economic Area, the United Kingdom and Switzerland require them), remembers the
// answer in the preference store, and shows its form through a presenter: in the desktop app a
// form drawn in the window (ConsentFormView), in tests a scripted answer. Tests can also make
// each step fail with a code. Every answer is posted to the main thread.
#pragma once
#include <functional>
#include <optional>

#include "services/consent/ConsentService.h"

namespace services {

class SandboxConsentService : public IConsentService {
public:
    // Shows a form and reports the parent's choice; `done(accepted)` on the main thread.
    using Presenter = std::function<void(std::function<void(bool accepted)> done)>;
    static inline const std::string kConsentKey = "consent_sandbox_choice";  // 1 accepted, 0 declined

    struct Script {
        std::optional<FormError> updateError;    // the consent-information update fails
        std::optional<FormError> formError;      // load-and-show-if-required fails
        std::optional<FormError> loadError;      // LoadForm fails (once per value set)
        std::optional<FormError> showError;      // ShowForm fails (once per value set)
        std::optional<bool> canRequestAds;       // overrides the answer
    };

    SandboxConsentService();
    Script script;
    Presenter presenter;                          // none: the form is answered "accepted" at once
    std::function<std::string()> countryCode;     // default: the host bridge's locale country

    void Update(const ConsentRequestParameters& parameters, ResultCallback done) override;
    PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const override { return status_; }
    void LoadAndShowConsentFormIfRequired(ResultCallback done) override;
    bool CanRequestAds() const override;
    void LoadForm(FormCallback done) override;
    void ShowForm(ConsentFormPtr form, ResultCallback done) override;

    // What the last update asked for, and how often a form was shown (tests).
    ConsentRequestParameters lastParameters;
    int formsShown = 0;

    static bool IsRegulatedCountry(const std::string& code);

private:
    void Present(ResultCallback done);
    PrivacyOptionsRequirementStatus status_ = PrivacyOptionsRequirementStatus::Unknown;
    bool updated_ = false;
    int nextFormId_ = 0;
};

// The consent form drawn in the window with the engine's UI, on top of every scene: a short
// explanation a parent can read and two large buttons.
SandboxConsentService::Presenter ConsentFormViewPresenter();

}  // namespace services
