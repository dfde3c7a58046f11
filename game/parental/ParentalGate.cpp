/*
 * Passes requests for links and for the parents' menu to the panel of the gate enabled last, and
 * returns false when there is no such panel.
 */
#include "game/parental/ParentalGate.h"

#include "game/parental/ParentalController.h"

void ParentalGate::OnEnable() { Instance = engine::Ref<ParentalGate>(this); }

void ParentalGate::OnDisable() {
    // A gate disabled after a newer one took over leaves the newer one registered.
    if (Instance.get() == this) Instance = {};
}

namespace {
ParentalController* LivePanel(const char* what) {
    ParentalGate* gate = ParentalGate::Instance.get();
    ParentalController* panel = gate ? gate->panel.get() : nullptr;
    if (!panel) Debug::LogWarning(std::string("ParentalGate: no parental gate in this scene; ") + what + " stays closed");
    return panel;
}
}  // namespace

bool ParentalGate::Open(std::function<void()> onPassed) {
    ParentalController* panel = LivePanel("the link");
    // The panel takes an empty callback as a request for the parents' menu, so it is refused here.
    if (!panel || !onPassed) return false;
    panel->Open(std::move(onPassed));
    return true;
}

bool ParentalGate::OpenParentsMenu() {
    ParentalController* panel = LivePanel("the parents' menu");
    if (!panel) return false;
    panel->Open();
    return true;
}
