/*
 * Finds the review service through a slot kept in the current engine context: the first use fills
 * an empty slot with the desktop service, Install replaces what is there, and Reset empties it for
 * the next use.
 */
#include "services/review/ReviewService.h"

#include "engine/core/Context.h"
#include "services/review/LocalReviewService.h"

namespace services {

std::string_view ReviewErrorCodeName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::None: return "None";
        case ReviewErrorCode::ApiNotAvailable: return "ApiNotAvailable";
        case ReviewErrorCode::NetworkError: return "NetworkError";
        case ReviewErrorCode::Internal: return "Internal";
        case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Internal";
}

// The service of one engine context, gone with it.
namespace {
struct ReviewSlot {
    std::shared_ptr<IReviewService> service;
};
std::shared_ptr<IReviewService>& Slot() { return engine::Context::Current().Get<ReviewSlot>().service; }
}  // namespace

// The caller gets a share of the ownership, so a service it still holds outlives an Install or
// Reset.
std::shared_ptr<IReviewService> ReviewServices::review() {
    auto& s = Slot();
    if (!s) s = std::make_shared<LocalReviewService>();
    return s;
}
void ReviewServices::Install(std::shared_ptr<IReviewService> service) { Slot() = std::move(service); }
void ReviewServices::Reset() { Slot().reset(); }

}  // namespace services
