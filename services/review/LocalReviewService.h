// The desktop review service. There is no store on the desktop, so by default the request
// succeeds and the launch completes without showing a dialog, as a store does when it decides
// not to ask; the game then falls back to the store page. Tests script either step to fail, or
// the dialog to appear and take the game's focus until it is dismissed.
#pragma once
#include <cstdint>

#include "services/review/ReviewService.h"

namespace services {

struct ReviewScript {
    ReviewErrorCode requestError = ReviewErrorCode::None;  // how the request ends
    ReviewErrorCode launchError = ReviewErrorCode::None;   // how the launch ends
    bool dialogTakesFocus = false;  // the launch shows a dialog: focus goes, the launch completes, focus returns
};

class LocalReviewService final : public IReviewService {
public:
    explicit LocalReviewService(ReviewScript script = {}) : script_(script) {}

    // --- IReviewService ---
    void RequestReviewFlow(RequestCallback done) override;
    void LaunchReviewFlow(const ReviewInfo& info, LaunchCallback done) override;

    // --- Scripting (tests) ---
    ReviewScript script() const { return script_; }
    void SetScript(ReviewScript script) { script_ = script; }
    int requests() const { return requests_; }
    int launches() const { return launches_; }
    int dialogsShown() const { return dialogsShown_; }

private:
    ReviewScript script_;
    std::uint64_t nextToken_ = 1;
    int requests_ = 0, launches_ = 0, dialogsShown_ = 0;
};

}  // namespace services
