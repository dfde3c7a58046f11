// The dinosaur templates of every species: the puppet used in the colouring, feeding, museum
// and close-up scenes ("DinoPrefab_<slug>") and the unlock card's picture ("UnlockImage_<slug>").
// The species files name them; the puppets themselves are content/puppets/<slug>.json.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct DinoTemplateSettings {
    std::string slug;                   // puppet file name: "rex", "sail", "trike"
    engine::Vector3 colorPosition;      // world position in the colouring scene
    float colorScale = 1.2f;
    engine::Vector3 eatPosition;        // world position in the feeding scene
    float eatScale = 1.0f;
    engine::Vector2 bowlOffset;         // bowl beside the head, local to the puppet's feet
};

class DinoTemplates {
public:
    // The three species' settings, in species ID order.
    static const std::vector<DinoTemplateSettings>& Species();
    // Registers "DinoPrefab_<slug>" and "UnlockImage_<slug>" for every species (safe to call again).
    static void RegisterAll();
    // Rasterises a species' puppet, outline, silhouette, shadow and bowl ahead of time; safe on
    // a scene's worker thread (prepare step). The scene holds what it returns while it is
    // loaded (SceneKit::HoldForScene), so instantiating there costs no rasterising.
    static std::shared_ptr<const void> Prepare(const std::string& slug);
    // Forgets the pictures no scene or dinosaur holds any more.
    static void Trim();
    static std::string PrefabName(const std::string& slug) { return "DinoPrefab_" + slug; }
    static std::string UnlockName(const std::string& slug) { return "UnlockImage_" + slug; }
    static constexpr const char* kMoodController = "mood";  // content/puppets/mood.controller.json
};
