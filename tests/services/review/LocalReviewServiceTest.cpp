// The desktop review service: answers only on the main thread's next drain, as a store would;
// by default no dialog; scripted failures of either step; a scripted dialog that takes the
// game's focus while it is up.
#include "services/review/LocalReviewService.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "tests/support/TestWorld.h"

namespace {

using services::LocalReviewService;
using services::ReviewErrorCode;
using services::ReviewInfo;
using services::ReviewScript;

struct Answers {
    std::optional<ReviewErrorCode> request, launch;
    ReviewInfo info;
};

// Requests, then launches with what the request gave, one frame at a time.
Answers RunFlow(testing_support::TestWorld& world, LocalReviewService& review) {
    Answers a;
    review.RequestReviewFlow([&a](ReviewErrorCode e, ReviewInfo info) {
        a.request = e;
        a.info = info;
    });
    EXPECT_FALSE(a.request) << "never answered inside the call";
    world.Frame();
    if (!a.request) return a;
    review.LaunchReviewFlow(a.info, [&a](ReviewErrorCode e) { a.launch = e; });
    EXPECT_FALSE(a.launch);
    world.Frames(3);
    return a;
}

TEST(LocalReviewService, EachStepEndsWithItsScriptedCode) {
    struct Case {
        ReviewScript script;
        ReviewErrorCode request, launch;
    };
    for (const Case& c : {Case{{}, ReviewErrorCode::None, ReviewErrorCode::None},
                          Case{{.requestError = ReviewErrorCode::ApiNotAvailable}, ReviewErrorCode::ApiNotAvailable,
                               ReviewErrorCode::InvalidRequest},
                          Case{{.launchError = ReviewErrorCode::Internal}, ReviewErrorCode::None, ReviewErrorCode::Internal}}) {
        SCOPED_TRACE(std::string(services::ReviewErrorCodeName(c.request)) + "/" +
                     std::string(services::ReviewErrorCodeName(c.launch)));
        testing_support::TestWorld world;
        LocalReviewService review(c.script);
        const Answers a = RunFlow(world, review);
        EXPECT_EQ(a.request, c.request);
        EXPECT_EQ(a.info.valid(), c.request == ReviewErrorCode::None) << "a failed request gives nothing to launch";
        EXPECT_EQ(a.launch, c.launch);
        EXPECT_EQ(review.dialogsShown(), 0);
        EXPECT_TRUE(engine::Application::isFocused());
    }
}

TEST(LocalReviewService, AScriptedDialogTakesTheFocusUntilTheLaunchHasCompleted) {
    testing_support::TestWorld world;
    LocalReviewService review({.dialogTakesFocus = true});
    std::vector<std::string> seen;  // focus changes and the completion, in order
    struct Watcher : engine::Component {
        std::vector<std::string>* seen = nullptr;
        void OnApplicationFocus(bool focused) override { seen->push_back(focused ? "focus" : "no focus"); }
    };
    engine::GameObject::Create("Watcher")->AddComponent<Watcher>()->seen = &seen;

    review.RequestReviewFlow([&](ReviewErrorCode, ReviewInfo info) {
        review.LaunchReviewFlow(info, [&](ReviewErrorCode e) { seen.push_back(e == ReviewErrorCode::None ? "done" : "failed"); });
    });
    world.Frames(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"no focus", "done", "focus"}));
    EXPECT_EQ(review.dialogsShown(), 1);
}

}  // namespace
