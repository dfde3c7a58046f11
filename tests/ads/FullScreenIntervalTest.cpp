// The full-screen interval that the adapters apply, from the manager's two values.
#include <gtest/gtest.h>

#include "ads/manager/AdsManager.h"

namespace Quorvel::Test {
namespace {

// What every adapter checks before an interstitial: strictly more than the interval since the close.
bool IntervalPassed(float now, float lastClosed, float interval) { return now - lastClosed > interval; }

TEST(FullScreenInterval, AThirtySecondIntervalAfterACloseAtOneHundredOpensJustAfterOneThirty) {
    AdsManager::RemoteConfigStructure r;
    EXPECT_FALSE(IntervalPassed(130.0f, 100.0f, r.TimeBetweenFullScreenAds));
    EXPECT_TRUE(IntervalPassed(130.01f, 100.0f, r.TimeBetweenFullScreenAds));
    // At start the last show is set to minus the interval, so time 0.01 already passes.
    EXPECT_TRUE(IntervalPassed(0.01f, -r.TimeBetweenFullScreenAds, r.TimeBetweenFullScreenAds));
}

}  // namespace
}  // namespace Quorvel::Test
