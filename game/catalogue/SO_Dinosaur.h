// A species definition: everything each scene needs to play one dinosaur species.
// Definitions are content (content/species/*.json, resource folder "ScriptableObjects"); they
// are read-only at run time and stay loaded for the whole run, so a plain pointer to one is
// safe to keep. They hold no pictures: the scene that draws a species rasterises its art and
// lets it go when it unloads.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/catalogue/GlobalData.h"

namespace engine {
class AudioClip;
class Sprite;
}  // namespace engine

// A template (prefab) named in a species file, resolved when a scene needs it so the scene
// builders may register their templates after the definitions were read.
struct TemplateRef {
    std::string name;
    const engine::Template* get() const;        // null (and logged) when not registered
    explicit operator bool() const { return !name.empty(); }
};

// How a species' puppet stands in the scenes that show it (world units of the main camera).
struct PuppetPlacement {
    std::string slug;                   // content/puppets/<slug>.json
    engine::Vector3 colorPosition;      // world position in the colouring scene
    float colorScale = 1.2f;
    engine::Vector3 eatPosition;        // world position in the feeding scene
    float eatScale = 1.0f;
    engine::Vector2 bowlOffset;         // bowl beside the head, local to the puppet's feet
};

// Where the puzzle's places and pieces lie (world units, angles in degrees about z).
struct PuzzlePlace {
    engine::Vector2 at;
    float angle = 0;
};
struct PuzzleLayout {
    std::string silhouette;                          // SVG under content/, the silhouette's own picture
    std::vector<PuzzlePlace> slots;                  // bone order, from the silhouette's centre
    std::vector<std::vector<PuzzlePlace>> shuffles;  // one per puzzleShuffles entry: bone order, from the board's centre
};

class SO_Dinosaur {
public:
    int ID = 0;                                              // habitat key and museum position
    std::string Name;                                        // shown and sent as "dinosaurs_name"
    DinoDiet Diet = DinoDiet::Meat;
    std::shared_ptr<engine::AudioClip> Roar;                 // synthesised from RoarRecipe
    TemplateRef DinoPrefab;                                  // puppet with a Dinosaur component
    TemplateRef PuzzleShape;                                 // silhouette the bones are dropped on
    std::vector<std::shared_ptr<engine::Sprite>> Bones;      // ready-made bone sprites (tests); else the dig uses BoneArt
    std::vector<TemplateRef> puzzleShuffles;                 // alternative piece layouts
    TemplateRef UnlockImage;                                 // picture of the unlock card
    TemplateRef Bioma;                                       // museum habitat
    TemplateRef Inspect;                                     // close-up set
    PuppetPlacement Puppet;                                  // the puppet the templates above show
    PuzzleLayout Puzzle;                                     // what PuzzleShape and puzzleShuffles are built from

    // Where the content came from (kept so art and sound can be prepared off the main thread).
    std::string RoarRecipe;                                  // content/sounds/<RoarRecipe>.json
    std::vector<std::string> BoneArt;                        // SVG files relative to content/

    // --- Loading ---
    // Every definition of a resource folder, in file-name order. "ScriptableObjects" is the
    // species folder. Files are read once per folder and run; later calls return the same
    // definitions in the same order. A file that cannot be read is logged and skipped.
    static std::vector<const SO_Dinosaur*> LoadAll(const std::string& resourceFolder = "ScriptableObjects");
    // Parses one species file; false (with a reason in `error`) when it is not a species.
    static bool FromJson(const std::string& text, SO_Dinosaur& out, std::string& error);
};
