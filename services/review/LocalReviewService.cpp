#include "services/review/LocalReviewService.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/Application.h"

namespace services {

void LocalReviewService::RequestReviewFlow(RequestCallback done) {
    ++requests_;
    const ReviewErrorCode error = script_.requestError;
    const ReviewInfo info = error == ReviewErrorCode::None ? ReviewInfo{nextToken_++} : ReviewInfo{};
    engine::MainThread::Post([done = std::move(done), error, info] {
        if (done) done(error, info);
    });
}

void LocalReviewService::LaunchReviewFlow(const ReviewInfo& info, LaunchCallback done) {
    ++launches_;
    ReviewErrorCode error = info.valid() ? script_.launchError : ReviewErrorCode::InvalidRequest;
    if (error == ReviewErrorCode::None && script_.dialogTakesFocus) {
        // The store's dialog covers the game while the user answers; the launch completes when it
        // is dismissed, and the game has its focus back a moment later.
        ++dialogsShown_;
        engine::MainThread::Post([done = std::move(done)]() mutable {
            engine::Application::SetFocused(false);
            engine::MainThread::Post([done = std::move(done)] {
                if (done) done(ReviewErrorCode::None);
                engine::MainThread::Post([] { engine::Application::SetFocused(true); });
            });
        });
        return;
    }
    if (error == ReviewErrorCode::None) engine::Log::Info("StoreReview: no review dialog on this platform");
    engine::MainThread::Post([done = std::move(done), error] {
        if (done) done(error);
    });
}

}  // namespace services
