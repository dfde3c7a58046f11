// The publisher splash: plays its jingle when the splash animation asks and loads the main menu
// once the jingle's length has passed and the menu is ready.
#pragma once
#include <string>

#include "engine/core/Core.h"

namespace engine {
class AudioSource;
}

class Splash_Lumidore : public engine::Component {
public:
    std::string sceneToGo = "NOMBRE_ESCENA";      // scene name; the splash scene sets the menu's
    engine::Ref<engine::AudioSource> audioSource;  // the jingle; its length sets the splash's

    void LoadScene(const std::string& scene, float waitTime);  // seconds of game time at least
    void PlaySoundFromAnimation();

protected:
    void Start() override;

private:
    engine::Routine LoadRoutine(std::string scene, float waitTime);
};
