// The store's in-app review flow as the game sees it: ask for review information, then launch
// the review dialog with it. Both end with an error code (None on success) on the main thread.
// Neither tells whether the user actually rated; a phone SDK binding can implement this
// interface, LocalReviewService is the desktop one.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace services {

enum class ReviewErrorCode {
    None,                 // success
    ApiNotAvailable,      // the store or its review service is missing on this device
    NetworkError,         // the store could not be reached
    Internal,             // the store failed for a reason of its own
    InvalidRequest,       // launched without valid review information
};
std::string_view ReviewErrorCodeName(ReviewErrorCode code);

// What a successful request hands to the launch; valid once per launch.
struct ReviewInfo {
    std::uint64_t token = 0;  // 0: no information
    bool valid() const { return token != 0; }
};

class IReviewService {
public:
    using RequestCallback = std::function<void(ReviewErrorCode, ReviewInfo)>;
    using LaunchCallback = std::function<void(ReviewErrorCode)>;
    virtual ~IReviewService() = default;

    // --- The two steps (each callback runs once, later, on the main thread) ---
    virtual void RequestReviewFlow(RequestCallback done) = 0;
    virtual void LaunchReviewFlow(const ReviewInfo& info, LaunchCallback done) = 0;
};

// The review service of the current engine context: the desktop one unless another is installed.
class ReviewServices {
public:
    static std::shared_ptr<IReviewService> review();
    static void Install(std::shared_ptr<IReviewService> service);  // tests, platform bindings
    static void Reset();                                            // the next use makes a fresh default
};

}  // namespace services
