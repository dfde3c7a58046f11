/*
 * Checks species files against what each scene needs and gathers the shortfalls as data instead of
 * stopping at the first. A scene name is turned into a list of needs by a fixed table;
 * CheckSpecies then reads the folder, parses each file and runs the list over the result, and
 * Describe turns the problems into text. A file that does not parse yields one problem and skips
 * the needs, since there is no definition to test. Apart from the table, which is not changed once
 * built, no state is kept between calls.
 */
#include "game/catalogue/SpeciesCheck.h"

#include <filesystem>

#include "engine/core/Resources.h"
#include "game/catalogue/SO_Dinosaur.h"

namespace {

struct SceneNeeds {
    const char* scene;
    std::vector<SpeciesNeed> needs;
};

// Built on the first call and kept, so the returned reference stays valid. A new scene needs only
// a row here; a new kind of need also needs its case in Check.
const std::vector<SceneNeeds>& Table() {
    static const std::vector<SceneNeeds> table = {
        {"dig", {SpeciesNeed::Bones}},
        {"characters", {SpeciesNeed::Puppet, SpeciesNeed::DinoPrefab, SpeciesNeed::UnlockImage}},
        {"puzzle", {SpeciesNeed::Bones, SpeciesNeed::PuzzleShape, SpeciesNeed::PuzzleShuffle}},
        {"color", {SpeciesNeed::Puppet, SpeciesNeed::DinoPrefab}},
        {"eat", {SpeciesNeed::Puppet, SpeciesNeed::DinoPrefab, SpeciesNeed::FoodsDiet, SpeciesNeed::UnlockImage, SpeciesNeed::Roar}},
        {"museum", {SpeciesNeed::Habitat}},
        {"inspect", {SpeciesNeed::CloseUp}},
    };
    return table;
}

// The error_code overload makes a failed lookup come back as false instead of throwing, so a bad
// path becomes a reported problem. A folder of that name does not count as a file.
bool ContentFileExists(const std::string& relative) {
    std::error_code ec;
    return std::filesystem::is_regular_file(engine::Resources::PathOf(relative), ec);
}

// The field a parser error is about: its leading quoted names ("\"Puppet\".\"Slug\" must be ..."
// gives "Puppet.Slug").
std::string FieldOf(const std::string& error) {
    std::string field;
    std::size_t at = error.find('"');
    while (at != std::string::npos) {
        // Traced on the example: the quotes at 0 and 7 give Puppet, the two characters after 7 are
        // a dot and a quote, so the next name opens at 7 + 2 = 9 and Slug is appended after a dot.
        const std::size_t close = error.find('"', at + 1);
        if (close == std::string::npos) break;
        field += (field.empty() ? "" : ".") + error.substr(at + 1, close - at - 1);
        // Stops at the first name not joined by a dot, so quoted words later in the message, such
        // as a bad value, do not end up in the field.
        if (error.compare(close + 1, 2, ".\"") != 0) break;
        at = close + 2;
    }
    return field.empty() ? std::string("(file)") : field;
}

// Appends one problem for each shortfall of a single need and goes on, so one run can show several
// faults of the same species.
void Check(const SO_Dinosaur& d, SpeciesNeed need, const std::string& file, std::vector<SpeciesProblem>& out) {
    auto add = [&](const char* field, std::string message) { out.push_back({file, field, std::move(message)}); };
    auto needTemplate = [&](const char* field, const TemplateRef& ref, const char* what) {
        if (!ref) add(field, std::string("empty — name the ") + what + " template this species uses");
    };
    switch (need) {
    case SpeciesNeed::Bones:
        if (d.BoneArt.empty()) add("Bones", "no bones — list the bone pictures (art/bones/<name>.svg) to dig out");
        // The length test comes first because size() - 4 would wrap round on a shorter string; it
        // also turns down a bare ".svg". The ending is compared case-sensitively.
        for (const std::string& art : d.BoneArt)
            if (art.size() < 5 || art.substr(art.size() - 4) != ".svg" || !ContentFileExists(art))
                add("Bones", "'" + art + "' is not an SVG file under content/ — check the path");
        break;
    case SpeciesNeed::PuzzleShape:
        needTemplate("PuzzleShape", d.PuzzleShape, "puzzle silhouette");
        if (d.Puzzle.silhouette.empty() || !ContentFileExists(d.Puzzle.silhouette))
            add("Puzzle.Silhouette", "'" + d.Puzzle.silhouette + "' is not an SVG file under content/ — name the silhouette's picture");
        // Slots are matched to bones by position, so the counts must agree: 4 slots for 5 bones
        // gives "4 places for 5 bones".
        if (d.Puzzle.slots.size() != d.BoneArt.size())
            add("Puzzle.Slots", std::to_string(d.Puzzle.slots.size()) + " places for " + std::to_string(d.BoneArt.size()) +
                                    " bones — give one [x, y, angle] per bone, in bone order");
        break;
    case SpeciesNeed::PuzzleShuffle:
        // Two at least, so two puzzles in a row can look different.
        if (d.puzzleShuffles.size() < 2) add("puzzleShuffles", "fewer than two layouts — name at least two puzzle shuffle templates");
        for (const TemplateRef& s : d.puzzleShuffles)
            if (!s) add("puzzleShuffles", "an empty name — remove it or name a shuffle template");
        // Names and layouts pair up by index, so 3 names with 2 layouts is one problem here,
        // whatever the layouts hold.
        if (d.Puzzle.shuffles.size() != d.puzzleShuffles.size())
            add("Puzzle.Shuffles", std::to_string(d.Puzzle.shuffles.size()) + " layouts for " +
                                       std::to_string(d.puzzleShuffles.size()) + " puzzleShuffles names — give one layout per name");
        // Each layout is measured against the bone count by itself, so two short layouts give two
        // problems.
        for (const auto& layout : d.Puzzle.shuffles)
            if (layout.size() != d.BoneArt.size())
                add("Puzzle.Shuffles", "a layout with " + std::to_string(layout.size()) + " pieces for " +
                                           std::to_string(d.BoneArt.size()) + " bones — give one [x, y, angle] per bone");
        break;
    case SpeciesNeed::Habitat:
        needTemplate("Bioma", d.Bioma, "museum habitat");
        // Looks for the file only when there is a name, so an empty Bioma is reported once, by
        // needTemplate.
        if (d.Bioma && !ContentFileExists("museum/" + d.Bioma.name + ".json"))
            add("Bioma", "content/museum/" + d.Bioma.name + ".json does not exist — add the habitat's file or check the name");
        break;
    case SpeciesNeed::CloseUp:
        needTemplate("Inspect", d.Inspect, "close-up set");
        if (d.Inspect && !ContentFileExists("museum/" + d.Inspect.name + ".json"))
            add("Inspect", "content/museum/" + d.Inspect.name + ".json does not exist — add the close-up set's file or check the name");
        break;
    case SpeciesNeed::FoodsDiet: break;  // a file without a valid diet does not parse (reported as "Diet")
    case SpeciesNeed::Puppet:
        if (d.Puppet.slug.empty()) add("Puppet", "no \"Slug\" — name the puppet (content/puppets/<slug>.json)");
        else if (!ContentFileExists("puppets/" + d.Puppet.slug + ".json"))
            add("Puppet", "content/puppets/" + d.Puppet.slug + ".json does not exist — check \"Slug\"");
        break;
    case SpeciesNeed::DinoPrefab: needTemplate("DinoPrefab", d.DinoPrefab, "puppet"); break;
    case SpeciesNeed::UnlockImage: needTemplate("UnlockImage", d.UnlockImage, "unlock picture"); break;
    case SpeciesNeed::Roar:
        // A missing recipe leaves the dinosaur silent on its unlock card, which no test would hear.
        if (d.RoarRecipe.empty()) add("Roar", "empty — name the roar's sound recipe (content/sounds/<name>.json)");
        else if (!ContentFileExists("sounds/" + d.RoarRecipe + ".json"))
            add("Roar", "content/sounds/" + d.RoarRecipe + ".json does not exist — check the name");
        break;
    }
}

}  // namespace

// Compares the text of the names, case-sensitively. With the empty list of an unknown scene,
// CheckSpecies still reports an empty folder and files that do not parse, but nothing else.
std::vector<SpeciesNeed> SpeciesNeedsOf(const std::string& scene) {
    for (const SceneNeeds& s : Table())
        if (scene == s.scene) return s.needs;
    return {};
}

std::vector<SpeciesProblem> CheckSpecies(const std::vector<SpeciesNeed>& needs, const std::string& folder) {
    std::vector<SpeciesProblem> out;
    const auto files = engine::Resources::LoadAll(folder, ".json");
    // Without this an empty folder would give an empty report, which reads as success.
    if (files.empty()) out.push_back({"content/" + folder, "(folder)", "no species files — add content/" + folder + "/*.json"});
    for (const engine::TextAsset& asset : files) {
        const std::string file = "content/" + folder + "/" + asset.name + ".json";
        // A fresh definition for each file, so a field left out of one file cannot be filled by
        // the file before it.
        SO_Dinosaur d;
        std::string error;
        if (!SO_Dinosaur::FromJson(asset.text, d, error)) {
            out.push_back({file, FieldOf(error), error});
            continue;
        }
        for (SpeciesNeed need : needs) Check(d, need, file, out);
    }
    return out;
}

// No problems give an empty string; otherwise every line, the last included, ends in a newline.
std::string Describe(const std::vector<SpeciesProblem>& problems) {
    std::string text;
    for (const SpeciesProblem& p : problems) text += p.file + ": " + p.field + ": " + p.message + "\n";
    return text;
}
