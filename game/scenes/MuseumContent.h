// The museum's content: each habitat and close-up set is a file in content/museum/<name>.json
// (the name a species file gives under "Bioma" or "Inspect"). A file lists pictures with where
// they stand, their draw order and a small motion, so every habitat keeps moving:
//   {"Art": "art/museum/fern.svg", "At": [x, y], "Order": -20, "Scale": 1, "Flip": false,
//    "Motion": {"Kind": "sway", "Amount": 4, "Seconds": 1.7}}
// Kinds: "bob" and "hop" (up and down by Amount units), "drift" (side to side), "sway" (tilts
// by Amount degrees), "pulse" (grows to Amount times its size), "spin" (turns Amount degrees).
// Art that is flat away from its edges may say which of its document pixels carry detail,
// "Detail": [left, bottom, right, top]; only those are kept and the flat rest is stretched
// between them. A sky that is one vertical gradient is [0, 0, 0, its height]: a few columns.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Sprite.h"

namespace MuseumContent {

struct Motion {
    std::string kind;
    float amount = 0;
    float seconds = 1;
};

struct Picture {
    std::string art;
    engine::Vector2 at;
    int order = 0;
    float scale = 1;
    bool flip = false;
    Motion motion;
    std::optional<engine::SpriteBorder> detail;
};

struct Place {                          // where a puppet stands
    engine::Vector2 at;
    float scale = 1;
    int order = 0;
    bool flip = false;
};

struct Habitat {
    Picture floor;
    std::vector<Picture> far, inside;
    float insideMovement = 0.05f, farMovement = 0.02f;
    std::vector<Place> places;          // open habitats
    Place silhouette;                   // the closed habitat
};

struct CloseUp {
    std::vector<Picture> items;
    Place puppet;
};

// Read from content/museum/<name>.json; false (logged) when missing or malformed.
bool LoadHabitat(const std::string& name, Habitat& out);
bool LoadCloseUp(const std::string& name, CloseUp& out);
// The sprites of every picture the named habitats and close-up sets use, each made once as the
// scene will draw it (for a scene's prepare step).
std::vector<std::shared_ptr<engine::Sprite>> PrepareArt(const std::vector<std::string>& habitats,
                                                        const std::vector<std::string>& closeUps);
// One picture's sprite: whole, or only its detail when it names it.
std::shared_ptr<engine::Sprite> ArtFor(const Picture& p);

constexpr float kPixelsPerUnit = 100;

// A picture as a sprite object under `parent`, already moving.
engine::GameObject* Build(const Picture& p, engine::Transform* parent);
// Starts a picture's motion on `t` (nothing for an empty kind).
void Animate(engine::Transform* t, const Motion& m);

}  // namespace MuseumContent
