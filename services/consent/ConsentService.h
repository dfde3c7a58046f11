// The consent-form service as the ads library sees it: consent information with the
// under-age-of-consent flag, the privacy-options requirement, load-and-show-if-required,
// whether ads may be requested, and loading and showing a form. A phone SDK binding can
// implement this; SandboxConsentService is the desktop one. Every answer reaches the caller on
// the main thread, through engine::MainThread.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace services {

struct FormError {
    int ErrorCode = 0;
    std::string Message;
};
using FormResult = std::optional<FormError>;  // empty: it went well

enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };
std::string PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus status);  // "Unknown", "NotRequired", "Required"

// A test geography; Disabled leaves the decision to the device.
enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentRequestParameters {
    bool TagForUnderAgeOfConsent = false;
    DebugGeography debugGeography = DebugGeography::Disabled;
};

// A loaded form, shown with IConsentService::ShowForm.
struct ConsentForm {
    int id = 0;
};
using ConsentFormPtr = std::shared_ptr<ConsentForm>;

class IConsentService {
public:
    using ResultCallback = std::function<void(const FormResult&)>;
    using FormCallback = std::function<void(ConsentFormPtr, const FormResult&)>;
    virtual ~IConsentService() = default;

    virtual void Update(const ConsentRequestParameters& parameters, ResultCallback done) = 0;
    virtual PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const = 0;
    // Shows the form only when the user's consent status needs it.
    virtual void LoadAndShowConsentFormIfRequired(ResultCallback done) = 0;
    virtual bool CanRequestAds() const = 0;
    virtual void LoadForm(FormCallback done) = 0;
    virtual void ShowForm(ConsentFormPtr form, ResultCallback done) = 0;
};

class ConsentServices {
public:
    static IConsentService& consent();  // the sandbox, made on first use, unless one is installed
    static void Install(std::shared_ptr<IConsentService> service);
    static void Reset();
};

}  // namespace services
