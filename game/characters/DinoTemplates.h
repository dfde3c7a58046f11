// The dinosaur templates of every species: the puppet used in the colouring, feeding, museum
// and close-up scenes ("DinoPrefab_<slug>") and the unlock card's picture ("UnlockImage_<slug>").
// The species files name them and say where each puppet stands ("Puppet"); the puppets
// themselves are content/puppets/<slug>.json.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/catalogue/SO_Dinosaur.h"

class Dinosaur;

class DinoTemplates {
public:
    // Every species' puppet placement, in species ID order (from the species files).
    static std::vector<PuppetPlacement> Species();
    // Registers the puppet template and the unlock picture each species file names
    // ("DinoPrefab_<slug>", "UnlockImage_<slug>"), for every species (safe to call again).
    static void RegisterAll();
    // Rasterises a species' puppet, shadow and bowl ahead of time, and for the colouring the
    // outline and silhouette of its lifeless pose too; safe on a scene's worker thread (prepare
    // step). The scene holds what it returns while it is loaded (SceneKit::HoldForScene), so
    // instantiating there costs no rasterising.
    enum class Parts { Shown, ForColoring };
    static std::shared_ptr<const void> Prepare(const std::string& slug, Parts parts = Parts::Shown);
    // The colouring's parts of a dinosaur made from the template (silhouette, outline, touch
    // areas), added once; the template leaves them out. Cheap while a colouring prepare holds
    // the species' pictures; without one they are made here.
    static void AddColorParts(Dinosaur& dino);
    // Forgets the pictures no scene or dinosaur holds any more.
    static void Trim();
    static std::string PrefabName(const std::string& slug) { return "DinoPrefab_" + slug; }
    static std::string UnlockName(const std::string& slug) { return "UnlockImage_" + slug; }
    static constexpr const char* kMoodController = "mood";  // content/puppets/mood.controller.json
};
