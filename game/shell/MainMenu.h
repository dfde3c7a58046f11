// The main menu: one play button (a new player digs, a returning one visits the museum) and the
// settings button that opens the settings panel.
#pragma once
#include <string>

#include "engine/core/Core.h"

namespace engine {
class Animator;
}

class MainMenu : public engine::Component {
public:
    engine::Ref<engine::Animator> _SettingsAnimator;  // settings panel, trigger "open"

    void StartGame();      // play button
    void OpenSettings();   // settings button

private:
    void LogButtonTap(const std::string& buttonName);
};
