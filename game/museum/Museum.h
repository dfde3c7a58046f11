// The museum: one habitat per species side by side on an endless carousel. Habitats with saved
// dinosaurs are open and show them; the others are closed and show the species' silhouette.
// The current habitat and its two neighbours are laid out around the camera; the rest wait
// inactive until a swipe brings them next to the current one, and keep no pictures meanwhile:
// a habitat's pictures are made as it comes next to the current one and let go of when it is
// left further behind.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Core.h"

namespace engine {
class Sprite;
}

class Bioma;
class PlayerData;
class SO_Dinosaur;

class Museum : public engine::Component {
public:
    static inline engine::Ref<Museum> Instance;  // the latest museum wins
    // Habitats show their dinosaurs at most 0.62 of their size in the world and the closed
    // ones' silhouettes at 0.6; the colouring shows them up to 1.3 times as large, and the
    // full atlas is made for that. A museum's atlases are made at this share of it, which
    // gives them as many texels a pixel as the colouring's close-up has (0.62 / 1.3 = 0.477).
    static constexpr float kPuppetAtlasScale = 0.48f;

    // Habitats this many places or fewer from the current one keep their pictures.
    static constexpr int kPictureReach = 1;

    // --- Wiring (set by the scene builder) ---
    const engine::Template* BiomaClosed = nullptr;         // the closed habitat, silhouettes by species ID
    engine::Ref<engine::Transform> CarruselPlaceholder;    // parent of every habitat
    // The pictures the scene's prepare made, held until the habitats near the opening one are
    // built from them; then the habitats hold what they show.
    std::vector<std::shared_ptr<engine::Sprite>> preparedPictures;

    // --- State ---
    std::vector<engine::Ref<Bioma>> biomas;                // in ascending species ID order
    PlayerData* _PlayerData = nullptr;                     // the controller's store (or the museum's own)
    int currentBiomaIndex = 0;

    Bioma* GetCurrentBioma() const;
    Bioma* GetNextBioma(int index) const;                  // wraps to the first
    Bioma* GetPreviousBioma(int index) const;              // wraps to the last
    void SetCurrentBioma(int ID);                          // keeps the new current habitat where it is
    void SetNextBioma();
    void SetPreviousBioma();
    void SetBiomasInPosition(engine::Vector2 referencePosition);

    // Every species in ascending ID order: the carousel's order, one habitat each.
    static std::vector<const SO_Dinosaur*> SpeciesById();
    // The habitat the museum opens on, as an index into `byId` (SpeciesById):
    // the species just played when its habitat is open, or about to be (`unlocking`: the museum
    // made ready during the feeding, which unlocks it), else the last open one, else the first.
    static int OpeningIndex(const std::vector<const SO_Dinosaur*>& byId, const PlayerData* data,
                            const SO_Dinosaur* current, bool unlocking);
    // Places between two habitats of an `n`-habitat carousel, the shorter way round.
    static int Distance(int a, int b, int n);

    // The camera's slide-in when the museum opens.
    static constexpr float kSlideInOffset = 10;            // world units the camera comes from
    static constexpr float kSlideInSeconds = 1.5f;

protected:
    void Awake() override;
    void Start() override;

private:
    void BuildCarousel();
    void SlideCameraIn();
    // Near habitats make their pictures, far ones let go of theirs.
    void KeepPicturesNear();
    // A museum opened without the controller (a scene run alone) reads the store itself, so it
    // still shows the collection.
    std::unique_ptr<PlayerData> ownData_;
};
