// The one way out of the app: anything that opens a link (the cross-promotion button, the rating
// prompt's store link) asks here, and the link opens only after an adult passes the year gate.
//
//   ParentalGate::Open([url] { engine::Application::OpenURL(url); });
#pragma once
#include <functional>

#include "engine/core/Core.h"

class ParentalController;

// Lives on the parental area's always-active root, next to the (inactive) panel.
class ParentalGate : public engine::Component {
public:
    static inline engine::Ref<ParentalGate> Instance;  // the latest live gate
    engine::Ref<ParentalController> panel;

    // Opens the gate; `onPassed` runs once a passing year is typed, and never otherwise. Without
    // a live gate nothing opens (logged) and the result is false.
    static bool Open(std::function<void()> onPassed);
    // Opens the gate, then the parents' menu (the main menu's door).
    static bool OpenParentsMenu();

protected:
    void OnEnable() override;
    void OnDisable() override;
};
