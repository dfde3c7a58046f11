/*
 * Keeps the draw order of named layers and translates between a name, a lasting id and the current
 * position. SetLayers rebuilds the list and then the id-to-position table, which the id lookups
 * read without searching by name. Ids are handed out once and never reused, so an id held by a
 * caller outlives a change of list. A name or id that is not in the current list resolves to
 * "Default".
 */
#include "engine/render/SortingLayers.h"
#include "engine/core/Context.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct State {
    std::vector<std::string> layers{"Default"};
    std::map<std::string, int> ids{{"Default", 0}};
    std::vector<std::string> names{"Default"};   // by id
    // By id: the position in `layers`, or -1 for a name the current list has dropped.
    std::vector<int> valueById{0};
    std::set<std::string> warned;
};
State& S() {
    return Context::CurrentMain<State>();   // main thread only; read for every renderer drawn
}
// `names` and `valueById` grow together, so one id indexes both; the 0 pushed here holds only
// until Reindex writes the position.
int IdFor(State& s, const std::string& name) {
    auto it = s.ids.find(name);
    if (it != s.ids.end()) return it->second;
    int id = static_cast<int>(s.names.size());
    s.ids[name] = id;
    s.names.push_back(name);
    s.valueById.push_back(0);
    return id;
}
void Reindex(State& s) {
    std::fill(s.valueById.begin(), s.valueById.end(), -1);
    for (std::size_t i = 0; i < s.layers.size(); ++i) s.valueById[static_cast<std::size_t>(IdFor(s, s.layers[i]))] = static_cast<int>(i);
    s.valueById.resize(s.names.size(), -1);
    for (std::size_t i = 0; i < s.layers.size(); ++i) s.valueById[static_cast<std::size_t>(IdFor(s, s.layers[i]))] = static_cast<int>(i);
}
// The search always succeeds, because SetLayers keeps "Default" in the list.
int DefaultValue(const State& s) {
    auto it = std::find(s.layers.begin(), s.layers.end(), "Default");
    return static_cast<int>(it - s.layers.begin());
}
}  // namespace

void SortingLayers::SetLayers(const std::vector<std::string>& names) {
    State& s = S();
    s.layers.clear();
    for (auto& n : names)
        if (std::find(s.layers.begin(), s.layers.end(), n) == s.layers.end()) s.layers.push_back(n);
    // Going in at the front shifts the rest: {"Back", "Front"} becomes Default 0, Back 1, Front 2.
    // A repeated name has already kept its first place.
    if (std::find(s.layers.begin(), s.layers.end(), "Default") == s.layers.end()) s.layers.insert(s.layers.begin(), "Default");
    // Names missing from the new list may warn once more.
    s.warned.clear();
    Reindex(s);
}

const std::vector<std::string>& SortingLayers::layers() { return S().layers; }

bool SortingLayers::Exists(const std::string& name) {
    auto& l = S().layers;
    return std::find(l.begin(), l.end(), name) != l.end();
}

int SortingLayers::ValueOf(const std::string& name) {
    State& s = S();
    auto it = std::find(s.layers.begin(), s.layers.end(), name);
    if (it != s.layers.end()) return static_cast<int>(it - s.layers.begin());
    if (s.warned.insert(name).second)
        Log::Warning("sorting layer '" + name + "' is not in the game's layer list; drawing it on \"Default\" — add it to SortingLayers::SetLayers");
    return DefaultValue(s);
}

int SortingLayers::IdOf(const std::string& name) {
    if (!Exists(name)) {
        ValueOf(name);   // warns once
        return 0;
    }
    return IdFor(S(), name);
}

const std::string& SortingLayers::NameOf(int id) {
    State& s = S();
    // A dropped layer keeps its slot in `names`, so the -1 is what turns it into "Default", id 0.
    if (id < 0 || id >= static_cast<int>(s.names.size()) || s.valueById[static_cast<std::size_t>(id)] < 0) return s.names[0];
    return s.names[static_cast<std::size_t>(id)];
}

int SortingLayers::ValueOfId(int id) {
    State& s = S();
    if (id < 0 || id >= static_cast<int>(s.valueById.size()) || s.valueById[static_cast<std::size_t>(id)] < 0) return DefaultValue(s);
    return s.valueById[static_cast<std::size_t>(id)];
}

void SortingLayers::Reset() { SetLayers({"Default"}); }

}  // namespace engine
