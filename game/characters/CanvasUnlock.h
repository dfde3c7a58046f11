// The unlock card at the end of the feeding scene: the freshly painted dinosaur with its name
// and roar, a play-again button and a museum button.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class CanvasUnlock : public engine::Component {
public:
    // --- Wiring (set by the template) ---
    engine::Ref<engine::Transform> DinoImagePlaceholder;  // parent of the species' unlock picture
    engine::Ref<engine::Text> DinoName;                   // the species' name
    engine::Ref<engine::AudioSource> _AudioSource;        // plays the roar
    engine::Ref<engine::Image> veil;                      // full-screen veil, faded in towards the museum

    // --- Operations ---
    // Shows the species: its unlock picture painted in `dinoColors`, its name and its roar.
    // Called by the feeding scene after it has activated the card.
    void Init(const engine::Template* DinoImage, const std::vector<engine::Color>& dinoColors,
              const std::string& dinoName, const std::shared_ptr<engine::AudioClip>& roar);
    void RestartGame();  // play again: a new random species and the curtain to the excavation
    void GoToMuseum();   // interstitial request, veil fade (1 s), then the museum

    bool chosen() const { return chosen_; }  // a button has been used on this card

    static constexpr int MuseumBuildIndex = 6;
    static constexpr float VeilFadeSeconds = 1.0f;

private:
    bool chosen_ = false;  // each card leads one way, once: the buttons stay live under the fade
};
