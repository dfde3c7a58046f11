// Consent: the update at start, the form step, and reopening the form later.
#include "ads/manager/AdsManager.h"

namespace Quorvel {
namespace {
services::IConsentService& Consent() { return services::ConsentServices::consent(); }
}  // namespace

// Starts the consent chain: the reply goes to OnConsentInfoUpdated, then to the form step, and
// from there to InitializationCoroutine. The child-directed flag and debug geography are read now,
// so scene settings must be applied before this call; a later change does not reach the request.
void AdsManager::UpdateConsentInfo() {
    services::ConsentRequestParameters parameters;
    parameters.TagForUnderAgeOfConsent = m_tagForChildDirectedTreatment;
    parameters.debugGeography = m_debugGeography;
    // The reply may come after the manager is gone, so the callback holds a Ref and does nothing
    // when get() gives null. A captured bare this could dangle.
    engine::Ref<AdsManager> self(this);
    Consent().Update(parameters, [self](const services::FormResult& error) {
        if (AdsManager* m = self.get()) m->OnConsentInfoUpdated(error);
    });
}

void AdsManager::OnConsentInfoUpdated(const services::FormResult& error) {
    if (error) {
        // Code 3 still starts initialization, without the form step and without asking
        // CanRequestAds.
        if (error->ErrorCode == 3) {
            Log("Error " + std::to_string(error->ErrorCode) + ": Publishers misconfig. Initialize Ad System", AdLogContext::GENERAL, true);
            StartCoroutine(InitializationCoroutine());
        }
        return;  // any other code: no ads this run
    }
    Log("Consent info updated", AdLogContext::GENERAL, true);
    const services::PrivacyOptionsRequirementStatus status = Consent().privacyOptionsRequirementStatus();
    Log("PrivacyOptionsRequirementStatus: " + services::PrivacyOptionsRequirementStatusName(status), AdLogContext::GENERAL, true);
    // Recorded before the form step and read in its callback, which decides there whether to offer
    // later changes.
    if (status == services::PrivacyOptionsRequirementStatus::Required) m_userUnderGDPR = true;
    engine::Ref<AdsManager> self(this);
    Consent().LoadAndShowConsentFormIfRequired([self](const services::FormResult& formError) {
        AdsManager* m = self.get();
        if (!m) return;
        // Called before the error is looked at, so OnConsentProcessCompleted means that the form
        // step has ended, not that it succeeded or that ads are allowed.
        m->CompleteConsentProcess();
        if (formError) {
            m->Log("Consent gathering failed: " + std::to_string(formError->ErrorCode) + ". Error msg:" + formError->Message,
                   AdLogContext::GENERAL, true);
            return;
        }
        // Comes before the CanRequestAds check, so a user for whom ads cannot be requested still
        // gets the means to reopen the form.
        if (m->m_userUnderGDPR) m->EnableConsentModification();
        if (Consent().CanRequestAds()) {
            m->Log("Can request Ads", AdLogContext::GENERAL, true);
            m->StartCoroutine(m->InitializationCoroutine());
        } else {
            m->Log("Cannot request Ads", AdLogContext::GENERAL, true);
        }
    });
}

void AdsManager::CompleteConsentProcess() {
    if (m_isConsentProcessCompleted) return;
    // Set before Raise, so a handler that leads back here stops at the guard and the event goes
    // out once.
    m_isConsentProcessCompleted = true;
    if (OnConsentProcessCompleted.HasHandlers()) OnConsentProcessCompleted.Raise();
}

void AdsManager::EnableConsentModification() {
    m_consentForm.reset();
    m_isConsentFormModificationEnabled = true;
    if (OnConsentFormModificationEnabled.HasHandlers()) OnConsentFormModificationEnabled.Raise();
}

void AdsManager::ShowConsentForm() { LoadConsentForm(); }

void AdsManager::LoadConsentForm() {
    Log("Loading Consent Form", AdLogContext::GENERAL, true);
    engine::Ref<AdsManager> self(this);
    Consent().LoadForm([self](services::ConsentFormPtr form, const services::FormResult& error) {
        if (AdsManager* m = self.get()) m->OnConsentFormLoaded(std::move(form), error);
    });
}

void AdsManager::OnConsentFormLoaded(services::ConsentFormPtr consentForm, const services::FormResult& error) {
    if (error) {
        m_consentForm.reset();
        Log("Error loading consent form. Error code: " + std::to_string(error->ErrorCode) + ". Error msg:" + error->Message,
            AdLogContext::GENERAL, true);
        LoadConsentForm();
        return;
    }
    Log("Consent form loaded. Showing form...", AdLogContext::GENERAL, true);
    // Copied rather than moved, because the same pointer goes to ShowForm below. After a normal
    // close OnShowForm returns early, so the member keeps this form until a reset or the next
    // load.
    m_consentForm = consentForm;
    engine::Ref<AdsManager> self(this);
    Consent().ShowForm(consentForm, [self](const services::FormResult& showError) {
        if (AdsManager* m = self.get()) m->OnShowForm(showError);
    });
}

void AdsManager::OnShowForm(const services::FormResult& error) {
    if (!error) return;  // closed by the user; the ads already running carry on
    m_consentForm.reset();
    Log("Error showing consent form. Error code: " + std::to_string(error->ErrorCode) + ". Error msg:" + error->Message,
        AdLogContext::GENERAL, true);
    LoadConsentForm();
}

}  // namespace Quorvel
