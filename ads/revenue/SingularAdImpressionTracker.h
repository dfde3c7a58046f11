// Passes the revenue of every ad impression either network reports to the attribution service,
// so the publisher's attribution reports carry ad revenue per impression. It listens to the
// manager's class-level revenue events, so it may be created before or after the manager.
// Revenue reported while no tracker exists is not reported later.
#pragma once
#include <string>

#include "ads/adapters/IAdsSystem.h"
#include "engine/core/Core.h"

namespace Quorvel {

class SingularAdImpressionTracker : public engine::Component {
public:
    // The first live tracker; a later one (a later scene's copy) removes itself.
    static inline engine::Ref<SingularAdImpressionTracker> Instance;

    // --- Handlers (the manager's OnPaidEvent_Admob and OnPaidEvent_LevelPlay) ---
    void AdmobOnPaidEvent(const AdValue& adValue, const std::string& mediationAdapterClassName);
    void LevelPlayOnPaidEvent(const ImpressionData& impressionData);

    // The first network's micros as its reports carry them: through a 32-bit float.
    static double AdmobRevenue(long long valueMicros);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::EventToken admobToken_ = 0, levelPlayToken_ = 0;
};

}  // namespace Quorvel
