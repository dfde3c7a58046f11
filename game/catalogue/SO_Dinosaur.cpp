/*
 * Turns a folder of species JSON files into definitions that live in a cache shared by all
 * callers. LoadAll takes the lock, returns the cached list if the folder was read before, and
 * otherwise passes each file to FromJson, which hands the nested parts to the small readers above
 * it. Those readers share one convention: a missing key leaves the output as it was and counts as
 * success, while a value of the wrong shape returns false. A refused file is logged and skipped,
 * so the other species still load.
 */
#include "game/catalogue/SO_Dinosaur.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/TextLimits.h"

namespace {

// The species files live in content/species; the game asks for them by the resource folder
// name the rest of the code uses.
std::string ContentFolderOf(const std::string& resourceFolder) {
    return resourceFolder == "ScriptableObjects" ? std::string("species") : resourceFolder;
}

// `view` holds the same objects as `owned`, in the same order, as plain pointers for callers. Each
// definition has its own allocation, so its address survives growth of the vectors and the move
// into the cache.
struct Loaded {
    std::vector<std::unique_ptr<SO_Dinosaur>> owned;
    std::vector<const SO_Dinosaur*> view;
};

// Keyed by the full folder path, so a test that points the content root elsewhere gets its own
// definitions while pointers handed out earlier stay valid.
std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}

// Does no locking itself: the caller must hold CacheMutex. Entries are never erased, which is what
// keeps the pointers given out usable.
std::map<std::string, Loaded>& Cache() {
    static std::map<std::string, Loaded> c;
    return c;
}

bool ReadTemplate(const nlohmann::json& j, const char* key, TemplateRef& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out.name = it->get<std::string>();
    return true;
}

// [x, y] or [x, y, z]; a missing key keeps `out`.
bool ReadPoint(const nlohmann::json& j, const char* key, engine::Vector3& out) {
    auto it = j.find(key);
    // An explicit null is not treated as missing here, unlike in ReadTemplate: it fails the array
    // test below.
    if (it == j.end()) return true;
    if (!it->is_array() || it->size() < 2 || it->size() > 3) return false;
    for (const auto& e : *it)
        if (!e.is_number()) return false;
    // A two-number point resets z to 0 instead of keeping the old one: [1, 2] gives (1, 2, 0).
    out = {(*it)[0].get<float>(), (*it)[1].get<float>(), it->size() == 3 ? (*it)[2].get<float>() : 0.0f};
    return true;
}

bool ReadNumber(const nlohmann::json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) return false;
    out = it->get<float>();
    return true;
}

bool ReadPuppet(const nlohmann::json& j, PuppetPlacement& out, std::string& error) {
    auto p = j.find("Puppet");
    if (p == j.end() || p->is_null()) return true;
    if (!p->is_object()) {
        error = "\"Puppet\" must be an object with \"Slug\" and the scenes' positions";
        return false;
    }
    if (auto s = p->find("Slug"); s != p->end()) {
        if (!s->is_string()) {
            error = "\"Puppet\".\"Slug\" must be a puppet name (text)";
            return false;
        }
        out.slug = s->get<std::string>();
    }
    // The bowl offset has only x and y, so it passes through a 3D point seeded with the current
    // values. A missing key therefore writes the same values back, and a third number is accepted
    // but dropped.
    engine::Vector3 bowl{out.bowlOffset.x, out.bowlOffset.y, 0};
    // All five reads run while this array is built, so fields after a bad one are still stored;
    // the loop then reports the first failure in this order.
    const std::pair<const char*, bool> fields[] = {
        {"ColorPosition", ReadPoint(*p, "ColorPosition", out.colorPosition)},
        {"ColorScale", ReadNumber(*p, "ColorScale", out.colorScale)},
        {"EatPosition", ReadPoint(*p, "EatPosition", out.eatPosition)},
        {"EatScale", ReadNumber(*p, "EatScale", out.eatScale)},
        {"BowlOffset", ReadPoint(*p, "BowlOffset", bowl)},
    };
    for (const auto& [name, ok] : fields)
        if (!ok) {
            error = std::string("\"Puppet\".\"") + name + "\" must be " +
                    (std::string(name).find("Scale") != std::string::npos ? "a number" : "[x, y] in world units");
            return false;
        }
    out.bowlOffset = {bowl.x, bowl.y};
    return true;
}

// [x, y] or [x, y, angle].
bool ReadPlace(const nlohmann::json& e, PuzzlePlace& out) {
    if (!e.is_array() || e.size() < 2 || e.size() > 3) return false;
    for (const auto& v : e)
        if (!v.is_number()) return false;
    out = {{e[0].get<float>(), e[1].get<float>()}, e.size() == 3 ? e[2].get<float>() : 0.0f};
    return true;
}

bool ReadPlaces(const nlohmann::json& e, std::vector<PuzzlePlace>& out) {
    if (!e.is_array()) return false;
    for (const auto& p : e) {
        PuzzlePlace place;
        // Places read before a bad one stay in `out`, so the caller must discard the result on
        // failure.
        if (!ReadPlace(p, place)) return false;
        out.push_back(place);
    }
    return true;
}

bool ReadPuzzle(const nlohmann::json& j, PuzzleLayout& out, std::string& error) {
    auto p = j.find("Puzzle");
    if (p == j.end() || p->is_null()) return true;
    if (!p->is_object()) {
        error = "\"Puzzle\" must be an object with \"Silhouette\", \"Slots\" and \"Shuffles\"";
        return false;
    }
    if (auto s = p->find("Silhouette"); s != p->end()) {
        if (!s->is_string()) {
            error = "\"Puzzle\".\"Silhouette\" must be an SVG file under content/ (text)";
            return false;
        }
        out.silhouette = s->get<std::string>();
    }
    if (auto s = p->find("Slots"); s != p->end() && !ReadPlaces(*s, out.slots)) {
        error = "\"Puzzle\".\"Slots\" must be a list of [x, y] or [x, y, angle]";
        return false;
    }
    if (auto s = p->find("Shuffles"); s != p->end()) {
        bool ok = s->is_array();
        if (ok)
            for (const auto& layout : *s) {
                // The layout is added first and filled in place, so an empty list still takes its
                // position among the shuffles. A bad layout clears `ok` without ending the loop.
                out.shuffles.emplace_back();
                if (!ReadPlaces(layout, out.shuffles.back())) ok = false;
            }
        if (!ok) {
            error = "\"Puzzle\".\"Shuffles\" must be a list of layouts, each a list of [x, y] or [x, y, angle]";
            return false;
        }
    }
    return true;
}

}  // namespace

// The name is looked up again on each call; an unset name gives null without asking Resources.
const engine::Template* TemplateRef::get() const {
    if (name.empty()) return nullptr;
    return engine::Resources::LoadTemplate(name);
}

// `out` must be freshly constructed: lists are appended to, and a failure can leave it partly
// filled.
bool SO_Dinosaur::FromJson(const std::string& text, SO_Dinosaur& out, std::string& error) {
    // Too deep a document is refused unparsed: copying its values would overflow the stack.
    nlohmann::json j = engine::TextLimits::JsonDepthWithin(text) ? nlohmann::json::parse(text, nullptr, false)
                                                                : nlohmann::json(nlohmann::json::value_t::discarded);
    // Parsing with exceptions off yields a discarded value on bad syntax, so broken text, too deep
    // text and a non-object top level all end here with one message.
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    auto id = j.find("ID");
    // A number written as 3.0 is parsed as floating point and refused; only a plain integer such
    // as 3 passes.
    if (id == j.end() || !id->is_number_integer()) {
        error = "\"ID\" must be an integer";
        return false;
    }
    out.ID = id->get<int>();
    if (auto n = j.find("Name"); n != j.end() && n->is_string()) out.Name = n->get<std::string>();
    auto diet = j.find("Diet");
    if (diet == j.end() || !diet->is_string()) {
        error = "\"Diet\" must be one of \"Meat\", \"Fish\", \"Plants\"";
        return false;
    }
    const std::string d = diet->get<std::string>();
    // The match is exact, so "meat" is refused.
    if (d == "Meat") out.Diet = DinoDiet::Meat;
    else if (d == "Fish") out.Diet = DinoDiet::Fish;
    else if (d == "Plants") out.Diet = DinoDiet::Plants;
    else {
        error = "\"Diet\" must be one of \"Meat\", \"Fish\", \"Plants\", not \"" + d + "\"";
        return false;
    }
    if (auto r = j.find("Roar"); r != j.end() && r->is_string()) out.RoarRecipe = r->get<std::string>();
    // Entries that are not text are skipped without an error: ["a.svg", 3, "b.svg"] gives two
    // bones.
    if (auto b = j.find("Bones"); b != j.end() && b->is_array())
        for (auto& e : *b)
            if (e.is_string()) out.BoneArt.push_back(e.get<std::string>());
    // The chain stops at the first bad field, and the error raised below does not say which one it
    // was.
    bool ok = ReadTemplate(j, "DinoPrefab", out.DinoPrefab) && ReadTemplate(j, "PuzzleShape", out.PuzzleShape) &&
              ReadTemplate(j, "UnlockImage", out.UnlockImage) && ReadTemplate(j, "Bioma", out.Bioma) &&
              ReadTemplate(j, "Inspect", out.Inspect);
    if (auto s = j.find("puzzleShuffles"); s != j.end() && s->is_array())
        for (auto& e : *s)
            if (e.is_string()) out.puzzleShuffles.push_back(TemplateRef{e.get<std::string>()});
    if (!ok) {
        error = "template fields must be template names (text)";
        return false;
    }
    // The puzzle is read only if the puppet was accepted, so `error` describes the first of the
    // two to fail.
    return ReadPuppet(j, out.Puppet, error) && ReadPuzzle(j, out.Puzzle, error);
}

std::vector<const SO_Dinosaur*> SO_Dinosaur::LoadAll(const std::string& resourceFolder) {
    const std::string folder = ContentFolderOf(resourceFolder);
    const std::string key = engine::Resources::PathOf(folder);
    // A scene's preparation may read the definitions on its worker while nothing else does;
    // the lock keeps a second reader from building them twice.
    std::lock_guard<std::mutex> lock(CacheMutex());
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second.view;

    // The lock stays held through all the loading below, and std::mutex is not recursive, so
    // nothing called from here may call LoadAll.
    Loaded loaded;
    for (const engine::TextAsset& asset : engine::Resources::LoadAll(folder, ".json")) {
        auto def = std::make_unique<SO_Dinosaur>();
        std::string error;
        if (!FromJson(asset.text, *def, error)) {
            engine::Log::Error("species file '" + asset.name + "' skipped: " + error + " — fix it in content/" + folder);
            continue;
        }
        if (!def->RoarRecipe.empty()) def->Roar = engine::Synth::Load(def->RoarRecipe);
        // The raw pointer must be taken before the move, which leaves `def` null.
        loaded.view.push_back(def.get());
        loaded.owned.push_back(std::move(def));
    }
    if (loaded.view.empty()) engine::Log::Error("no species definitions found in content/" + folder);
    // An empty result is cached too, so later calls for this folder return an empty list without
    // reading the files or logging again.
    auto& slot = cache[key];
    slot = std::move(loaded);
    return slot.view;
}
