// The child's collection: one habitat per species with its painted dinosaurs, newest first and
// at most four each, kept as one compact JSON text under the preference key "dinoHabitats".
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

// One painted dinosaur. `colors` is what is stored; `Colors` is the same list as colours.
struct Dino {
    std::vector<std::array<float, 4>> colors;  // [r, g, b, a] per colour area, each 0..1

    std::vector<engine::Color> Colors() const;
    void SetColors(const std::vector<engine::Color>& value);
};

struct DinoHabitat {
    int id = 0;                 // the species' ID
    std::string dinoInfo;       // never set by the game; stored as null while empty
    std::vector<Dino> dinos;    // newest first, at most kMaxDinos
};

class PlayerData {
public:
    static constexpr int kMaxDinos = 4;
    static constexpr const char* kKey = "dinoHabitats";
    // Where a stored collection that cannot be read is kept, so a parent or a later version
    // can still recover it; the game goes on with a fresh collection.
    static constexpr const char* kUnreadableKey = "dinoHabitats_unreadable";

    PlayerData();  // loads the collection (seeding it on the very first run)

    std::vector<DinoHabitat> _dinoHabitats;

    // --- Storage ---
    std::vector<DinoHabitat> LoadData();
    void InitData();   // one empty habitat per species; written, not flushed
    void SaveData();   // written and flushed

    // --- Collection ---
    void AddDino(int ID, const std::vector<engine::Color>& colors);
    bool HasAnyDino() const;
    bool HasHabitat(int ID) const;                         // unlocked in the museum
    std::vector<engine::Color> GetFirstDinoColor(int ID) const;  // empty when there is none

    // --- Stored text ---
    static std::string ToJson(const std::vector<DinoHabitat>& habitats);
    // A record left out of a loaded collection: its JSON text and why it was left out.
    struct SetAside {
        std::string record;
        std::string reason;
    };
    // Null (with the reason) only when the text is no JSON list. Otherwise every readable
    // dinosaur is kept and only the records that break the collection's rules go to setAside:
    // a habitat that is no object or whose id is negative or at least speciesCount (when that
    // is 0 or more), a dinosaur with a bad colour, and dinosaurs past kMaxDinos of a species.
    // A second habitat of the same id joins the first.
    static std::optional<std::vector<DinoHabitat>> FromJson(const std::string& text, std::string* error = nullptr,
                                                            std::vector<SetAside>* setAside = nullptr,
                                                            int speciesCount = -1);
};
