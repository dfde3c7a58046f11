/*
 * Stands in for a consent provider. Update decides from a test geography or the country whether a
 * choice is required, Present stores the choice in the preferences, and CanRequestAds combines the
 * two. Fields of `script` override these results with prepared ones. Callbacks are posted through
 * Later, so a caller's callback does not run inside its own call.
 */
#include "services/consent/SandboxConsentService.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/Context.h"
#include "engine/core/MainThread.h"
#include "engine/platform/HostBridge.h"
#include "engine/storage/Preferences.h"

namespace services {
namespace {

struct Slot {
    std::shared_ptr<IConsentService> service;
};
Slot& S() { return engine::Context::Current().Get<Slot>(); }

template <typename F> void Later(F f) { engine::MainThread::Post(std::move(f)); }

}  // namespace

std::string PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus status) {
    switch (status) {
        case PrivacyOptionsRequirementStatus::NotRequired: return "NotRequired";
        case PrivacyOptionsRequirementStatus::Required: return "Required";
        default: return "Unknown";
    }
}

// The reference is into the current context's slot; Install or Reset can destroy the service
// behind it, so fetch it anew instead of keeping it.
IConsentService& ConsentServices::consent() {
    if (!S().service) S().service = std::make_shared<SandboxConsentService>();
    return *S().service;
}
void ConsentServices::Install(std::shared_ptr<IConsentService> service) { S().service = std::move(service); }
void ConsentServices::Reset() { S().service.reset(); }

SandboxConsentService::SandboxConsentService() {
    countryCode = [] { return engine::HostBridge::countryCode(); };
}

bool SandboxConsentService::IsRegulatedCountry(const std::string& code) {
    // The size must match the number of codes. Spare elements would be empty views, and an empty
    // country code would then count as regulated.
    static constexpr std::array<std::string_view, 32> kRegulated = {
        "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT", "LV",
        "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB", "CH"};
    std::string upper = code;
    // Lets "de" match "DE". The parameter is unsigned char because toupper is undefined for
    // negative char values.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::find(kRegulated.begin(), kRegulated.end(), upper) != kRegulated.end();
}

void SandboxConsentService::Update(const ConsentRequestParameters& parameters, ResultCallback done) {
    lastParameters = parameters;
    // This error is not cleared here, so each Update fails while it is set, and the earlier status
    // stays in force.
    if (script.updateError) {
        FormError e = *script.updateError;
        return Later([done, e] { done(e); });
    }
    bool regulated = false;
    switch (parameters.debugGeography) {
        case DebugGeography::EEA: regulated = true; break;
        case DebugGeography::NotEEA: regulated = false; break;
        // With no country function set, the user counts as not regulated.
        case DebugGeography::Disabled: regulated = countryCode && IsRegulatedCountry(countryCode()); break;
    }
    // Set before the notice is posted, so the status can be read right after the call.
    status_ = regulated ? PrivacyOptionsRequirementStatus::Required : PrivacyOptionsRequirementStatus::NotRequired;
    updated_ = true;
    Later([done] { done(std::nullopt); });
}

void SandboxConsentService::LoadAndShowConsentFormIfRequired(ResultCallback done) {
    if (script.formError) {
        FormError e = *script.formError;
        return Later([done, e] { done(e); });
    }
    // The form is needed once: when the options are required and no choice is remembered.
    if (status_ == PrivacyOptionsRequirementStatus::Required && !engine::Preferences::HasKey(kConsentKey)) return Present(done);
    // Also reached while the status is Unknown, so a call before Update reports success without
    // showing a form.
    Later([done] { done(std::nullopt); });
}

bool SandboxConsentService::CanRequestAds() const {
    // A scripted answer wins even when Update has not run.
    if (script.canRequestAds) return *script.canRequestAds;
    if (!updated_) return false;
    // A choice either way allows ads: a declined one allows only non-personalised ones.
    return status_ == PrivacyOptionsRequirementStatus::NotRequired || engine::Preferences::HasKey(kConsentKey);
}

void SandboxConsentService::LoadForm(FormCallback done) {
    if (script.loadError) {
        FormError e = *script.loadError;
        // Used up by one call: the next LoadForm succeeds. The copy above is needed because reset
        // destroys the stored error.
        script.loadError.reset();
        return Later([done, e] { done(nullptr, e); });
    }
    auto form = std::make_shared<ConsentForm>();
    form->id = ++nextFormId_;
    Later([done, form] { done(form, std::nullopt); });
}

void SandboxConsentService::ShowForm(ConsentFormPtr form, ResultCallback done) {
    // A scripted error takes precedence over the one for a null form, and is likewise used up by
    // one call.
    if (script.showError || !form) {
        FormError e = script.showError.value_or(FormError{1, "no form loaded"});
        script.showError.reset();
        return Later([done, e] { done(e); });
    }
    Present(done);
}

// Shows the form even when a choice is already stored; the new answer overwrites it. The choice is
// saved before `done` runs, so a caller that asks CanRequestAds from there sees it. A refusal
// stores 0, which still counts as a remembered choice because only the key's presence is tested.
void SandboxConsentService::Present(ResultCallback done) {
    ++formsShown;
    auto answer = [done](bool accepted) {
        engine::Preferences::SetInt(kConsentKey, accepted ? 1 : 0);
        engine::Preferences::Save();
        done(std::nullopt);
    };
    // The presenter's answer is posted, so storing it and calling `done` wait until the button
    // handler has returned. Without a presenter the answer is yes.
    if (presenter) presenter([answer](bool accepted) { Later([answer, accepted] { answer(accepted); }); });
    else Later([answer] { answer(true); });
}

}  // namespace services
