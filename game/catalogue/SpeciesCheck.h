// The content check of the species files: what each scene needs of a species, and a report
// that names the file and the field at fault when a species lacks it. Run by the tests for the
// scenes that exist; a scene still to come lists its needs here so its check is ready.
#pragma once
#include <string>
#include <vector>

// One thing a scene needs of every species.
enum class SpeciesNeed {
    Bones,          // "Bones": at least one bone, every file an SVG under content/
    PuzzleShape,    // "PuzzleShape": the silhouette template; "Puzzle": its picture and one place per bone
    PuzzleShuffle,  // "puzzleShuffles": at least two layouts, each with one piece per bone in "Puzzle"
    Habitat,        // "Bioma": the museum habitat template
    CloseUp,        // "Inspect": the close-up set template
    FoodsDiet,      // "Diet": what the feeding scene's foods are matched against
    Puppet,         // "Puppet"."Slug": content/puppets/<slug>.json exists
    DinoPrefab,     // "DinoPrefab": the puppet template's name
    UnlockImage,    // "UnlockImage": the unlock card's picture template
    Roar,           // "Roar": a sound recipe, content/sounds/<name>.json
};

struct SpeciesProblem {
    std::string file;     // e.g. "content/species/00_rory.json"
    std::string field;    // e.g. "PuzzleShape"
    std::string message;  // says how to fix it
};

// What the scene `scene` ("dig", "puzzle", "color", "eat", "museum", "inspect", "characters")
// needs of a species; empty for a scene it does not know.
std::vector<SpeciesNeed> SpeciesNeedsOf(const std::string& scene);

// Reads every species file of content/<folder> and reports, file by file, each need a species
// lacks (and files that are not species at all, under the field the parser named).
std::vector<SpeciesProblem> CheckSpecies(const std::vector<SpeciesNeed>& needs, const std::string& folder = "species");

// One line per problem, "file: field: message", for logs and test output.
std::string Describe(const std::vector<SpeciesProblem>& problems);
