// The stall tracker: drives the host's stall watchdog, counts the stalls it reports in the
// preference store and sends them to analytics. The manager adds it to its own object at start.
#pragma once
#include <string>

#include "engine/core/Core.h"

namespace Quorvel {

class SystemControlQRV : public engine::Component {
public:
    static inline engine::Ref<SystemControlQRV> Instance;
    static inline const std::string PP_ANR_AMOUNT = "lPakru8h2eXFEcwT";
    static inline const std::string HOST_CLASS = "SystemControlQRV";

    int m_anrCount = 0;  // stalls of earlier runs, read when the tracker started
    bool m_SystemControlQRV = false;  // the host class has been opened

    bool HadANR() const { return m_anrCount > 0; }
    // Reports from the host side (by name, on the main thread).
    void ANRDetected(const std::string& info);
    void DebugFromJava(const std::string& text);
    // Test buttons: each makes its button non-interactable first.
    void InitSystemControlQRV(engine::Component* button);
    void CreateANR(engine::Component* button);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    int receiverToken_ = 0;
};

}  // namespace Quorvel
