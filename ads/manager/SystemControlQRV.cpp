/*
 * Starts the host's stall watchdog and turns its messages into a stored count and an analytics
 * call. Start reads the count, registers the message receiver under the object's name and only
 * then creates and starts the host class, so an early report finds a receiver. The receiver picks
 * the handler by method name and ignores names it does not know.
 */
#include "ads/manager/SystemControlQRV.h"

#include "ads/manager/AdsManager.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Button.h"
#include "services/host/HostClasses.h"

namespace Quorvel {
namespace {
void MakeNonInteractable(engine::Component* button) {
    // A null or a component of another type is passed over, since dynamic_cast then gives null.
    if (auto* b = dynamic_cast<engine::Button*>(button)) b->SetInteractable(false);
}
}  // namespace

void SystemControlQRV::Start() {
    Instance = this;
    m_anrCount = engine::Preferences::GetInt(PP_ANR_AMOUNT, 0);
    engine::Ref<SystemControlQRV> self(this);
    receiverToken_ = services::HostMessages::Register(gameObject()->name(), [self](const std::string& method, const std::string& text) {
        SystemControlQRV* t = self.get();
        if (!t) return;
        if (method == "ANRDetected") t->ANRDetected(text);
        else if (method == "DebugFromJava") t->DebugFromJava(text);
    });
    m_SystemControlQRV = services::HostClass::CallStatic(HOST_CLASS, "create");
    if (m_SystemControlQRV) services::HostClass::CallStatic(HOST_CLASS, "start");
}

void SystemControlQRV::OnDestroy() {
    if (receiverToken_) services::HostMessages::Unregister(receiverToken_);
    receiverToken_ = 0;
}

void SystemControlQRV::ANRDetected(const std::string& info) {
    engine::Log::Warning("[ANR tracker]: " + info);
    // The count of earlier runs plus this one: every report of a run stores the same number, and
    // the network choice only changes from the next run on.
    const int count = m_anrCount + 1;
    // With 2 stored at start, two reports in this run both write 3, since m_anrCount itself is not
    // raised. Saving at once keeps the count if the app does not recover from the stall.
    engine::Preferences::SetInt(PP_ANR_AMOUNT, count);
    engine::Preferences::Save();
    if (AdsManager::host.sendAnr) AdsManager::host.sendAnr(count);
}

void SystemControlQRV::DebugFromJava(const std::string& text) { engine::Log::Warning("[FROM JAVA]: " + text); }

void SystemControlQRV::InitSystemControlQRV(engine::Component* button) {
    MakeNonInteractable(button);
    services::HostClass::CallStatic(HOST_CLASS, "start");
}

void SystemControlQRV::CreateANR(engine::Component* button) {
    MakeNonInteractable(button);
    services::HostClass::CallStatic(HOST_CLASS, "forceANR");
}

}  // namespace Quorvel
