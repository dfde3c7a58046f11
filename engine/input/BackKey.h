// The back key (Escape on the desktop, the system back on a phone). Whatever is open on top (a
// settings panel, a parental gate, a rating prompt) takes it while it is shown and closes on
// it; with nothing open it does nothing, so a child's screen is never left by accident.
//
//   A panel: put a BackKeyListener on the panel's object (active only while the panel shows)
//   and say what closing is:  panel->AddComponent<engine::BackKeyListener>()->onBack = [..] { close(); };
#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Subscriptions.h"

namespace engine {

class BackKey {
public:
    // The newest taker still held by `owner` answers the back key; dropped when `owner` clears.
    static void Take(Subscriptions& owner, std::function<void()> onBack);
    // Hands one press to the newest taker; false when nothing is open. Platforms call it (via
    // Input::KeyDown(KeyCode::Escape)); tests may call it directly.
    static bool Press();
    static int takers();
};

// Takes the back key while its object is active and enabled.
class BackKeyListener : public Component {
public:
    std::function<void()> onBack;

protected:
    void OnEnable() override;
};

}  // namespace engine
