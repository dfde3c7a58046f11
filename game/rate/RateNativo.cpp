/*
 * Runs a rating attempt as a coroutine: ask the review service for a flow, wait for the answer,
 * launch it, wait again, then decide whether to offer the store page. The service's callbacks fill
 * a shared record and the routine waits on its flags. The member abrirUrl links the routine to the
 * focus callback: the routine sets it, a loss of focus clears it, and the last step reads it. An
 * error at either step goes to the store page without looking at abrirUrl. Start has to run before
 * Rate, which needs the service obtained there.
 */
#include "game/rate/RateNativo.h"

#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/platform/Application.h"
#include "game/parental/ParentalGate.h"
#include "services/review/ReviewService.h"

using namespace engine;
using services::ReviewErrorCode;
using services::ReviewErrorCodeName;
using services::ReviewInfo;

void RateNativo::Start() {
    // A later copy leaves here without a review service, so Rate called on it only logs a warning.
    if (!RegisterFirstOrRemoveComponent(Instance, this)) return;
    _reviewManager = services::ReviewServices::review();
    // A flow started on the menu carries on while the child moves to another scene.
    DontDestroyOnLoad(gameObject());
}

void RateNativo::OnApplicationFocus(bool focused) {
    // The store's dialog took the screen: the user is rating, so no store page afterwards.
    if (!focused) abrirUrl = false;
}

void RateNativo::Rate() {
    if (!_reviewManager) {
        Debug::LogWarning("RateNativo: this runner is not registered; use RateNativo::Instance");
        return;
    }
    StartCoroutine(InitAndroidRateFlowRequestOperation());
}

namespace {
// One flow's answers; the service's callbacks hold it, so a late answer never writes into a
// routine that has gone.
struct Flow {
    bool requested = false, launched = false;
    ReviewErrorCode requestError = ReviewErrorCode::None, launchError = ReviewErrorCode::None;
    ReviewInfo info;
};
}  // namespace

Routine RateNativo::InitAndroidRateFlowRequestOperation() {
    abrirUrl = true;
    // The routine and both callbacks share ownership of the record. The reference f stays valid
    // because the routine keeps its own pointer for as long as it runs.
    auto flow = std::make_shared<Flow>();
    Flow& f = *flow;
    _reviewManager->RequestReviewFlow([flow](ReviewErrorCode error, ReviewInfo info) {
        flow->requestError = error;
        flow->info = info;
        // Set last, so the error and the info are already in place when the wait ends.
        flow->requested = true;
    });
    co_await WaitUntil{[&f] { return f.requested; }};
    if (f.requestError != ReviewErrorCode::None) {
        Debug::Log("RateNativo: the review request failed (" + std::string(ReviewErrorCodeName(f.requestError)) + ")");
        OpenStorePage();
        co_return;
    }

    const ReviewInfo info = f.info;
    co_await NextFrame{};
    // The routine has been suspended since Rate tested this pointer, so it is tested again before
    // use.
    if (!_reviewManager) co_return;
    _reviewManager->LaunchReviewFlow(info, [flow](ReviewErrorCode error) {
        flow->launchError = error;
        flow->launched = true;
    });
    co_await WaitUntil{[&f] { return f.launched; }};
    if (f.launchError != ReviewErrorCode::None) {
        Debug::Log("RateNativo: the review dialog failed (" + std::string(ReviewErrorCodeName(f.launchError)) + ")");
        OpenStorePage();
        co_return;
    }

    // A launch without an error does not tell whether a dialog appeared. If focus was lost since
    // the routine began, abrirUrl is false by now and nothing opens; if the app kept focus through
    // the 0.25 s, it is still true and the store page is offered.
    co_await WaitForSeconds{kStorePageDelay};
    if (abrirUrl) OpenStorePage();
}

void RateNativo::OpenStorePage() {
    if (androidRateUrl.empty()) {
        Debug::LogWarning("RateNativo: no store address — set \"androidRateUrl\" in content/services/rate.json");
        return;
    }
    const std::string url = androidRateUrl + Application::identifier();
    // The store page leaves the app: only an adult who passes the gate gets there.
    ParentalGate::Open([url] { Application::OpenURL(url); });
}

std::string RateNativo::LoadRateUrl(const std::string& relativePath) {
    const std::optional<std::string> text = Resources::ReadFile(relativePath);
    // Parsing runs with exceptions off: malformed text gives a discarded value and an unreadable
    // file gives null. Neither is an object, so both end at the warning below.
    const nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    auto it = j.is_object() ? j.find("androidRateUrl") : j.end();
    if (!j.is_object() || it == j.end() || !it->is_string()) {
        Debug::LogWarning("RateNativo: content/" + relativePath +
                          " has no text \"androidRateUrl\"; rating offers the store's dialog only");
        return {};
    }
    return it->get<std::string>();
}

// --- MainMenuRateButton ---

void MainMenuRateButton::Rate() {
    if (RateNativo* runner = RateNativo::Instance.get()) runner->Rate();
    else Debug::LogWarning("MainMenuRateButton: no rating runner is registered; the review flow is skipped");
}
