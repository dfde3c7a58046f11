#include "game/catalogue/PlayerData.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/TextLimits.h"
#include "engine/storage/Preferences.h"
#include "game/catalogue/SO_Dinosaur.h"

namespace {

// Colours are 32-bit floats: reading them as float (not double then float) keeps every stored
// value bit-identical to the one that was written.
using StoredJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// Decimal with at least one digit after the point, never an exponent (1e-04 is 0.0001), and
// as few digits as read back as the very same float.
void AppendFloat(std::string& out, float v) {
    if (!std::isfinite(v)) v = 0.0f;  // a broken colour must not make the whole text unreadable
    char buf[128];  // the longest, the smallest normal float, needs under 60
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) {
        out.append("0.0");
        return;
    }
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    out.append(s);
    if (s.find('.') == std::string_view::npos) out.append(".0");
}

// One stored dinosaur; false with the reason when it cannot be shown as painted.
bool ReadDino(const StoredJson& d, Dino& dino, std::string& error) {
    if (!d.is_object()) {
        error = "a dinosaur is not an object";
        return false;
    }
    auto colors = d.find("colors");
    if (colors == d.end() || colors->is_null()) return true;
    if (!colors->is_array()) {
        error = "\"colors\" is not an array";
        return false;
    }
    for (const auto& c : *colors) {
        if (!c.is_array() || c.size() != 4) {
            error = "a colour is not four numbers";
            return false;
        }
        std::array<float, 4> rgba{};
        for (std::size_t i = 0; i < 4; ++i) {
            if (!c[i].is_number() || !std::isfinite(c[i].get<float>())) {
                error = "a colour is not four numbers";
                return false;
            }
            rgba[i] = c[i].get<float>();  // kept bit for bit, as written
        }
        dino.colors.push_back(rgba);
    }
    return true;
}

// Reads a habitat's own fields; its dinosaurs are read one by one by the caller, so one bad
// dinosaur costs only itself.
bool ReadHabitatHead(const StoredJson& j, int speciesCount, DinoHabitat& h, std::string& error) {
    if (!j.is_object()) {
        error = "a habitat is not an object";
        return false;
    }
    if (auto id = j.find("id"); id != j.end() && !id->is_null()) {
        if (!id->is_number_integer()) {
            error = "\"id\" is not an integer";
            return false;
        }
        const auto v = id->get<std::int64_t>();
        if (v < 0 || v > std::numeric_limits<int>::max() || (speciesCount >= 0 && v >= speciesCount)) {
            error = "habitat " + std::to_string(v) + " is no known species";
            return false;
        }
        h.id = static_cast<int>(v);
    }
    if (auto info = j.find("dinoInfo"); info != j.end() && info->is_string()) h.dinoInfo = info->get<std::string>();
    if (auto dinos = j.find("dinos"); dinos != j.end() && !dinos->is_null() && !dinos->is_array()) {
        error = "\"dinos\" is not an array";
        return false;
    }
    return true;
}

}  // namespace

// --- Dino ------------------------------------------------------------------------------------

std::vector<engine::Color> Dino::Colors() const {
    std::vector<engine::Color> out;
    out.reserve(colors.size());
    for (const auto& c : colors) out.emplace_back(c[0], c[1], c[2], c[3]);
    return out;
}

void Dino::SetColors(const std::vector<engine::Color>& value) {
    colors.clear();
    colors.reserve(value.size());
    for (const auto& c : value) colors.push_back({c.r, c.g, c.b, c.a});
}

// --- Stored text -----------------------------------------------------------------------------

std::string PlayerData::ToJson(const std::vector<DinoHabitat>& habitats) {
    std::string out = "[";
    for (std::size_t h = 0; h < habitats.size(); ++h) {
        const DinoHabitat& hab = habitats[h];
        if (h) out += ',';
        out += "{\"id\":" + std::to_string(hab.id) + ",\"dinoInfo\":";
        out += hab.dinoInfo.empty() ? std::string("null") : StoredJson(hab.dinoInfo).dump();
        out += ",\"dinos\":[";
        for (std::size_t d = 0; d < hab.dinos.size(); ++d) {
            if (d) out += ',';
            out += "{\"colors\":[";
            const auto& colors = hab.dinos[d].colors;
            for (std::size_t c = 0; c < colors.size(); ++c) {
                if (c) out += ',';
                out += '[';
                for (std::size_t i = 0; i < 4; ++i) {
                    if (i) out += ',';
                    AppendFloat(out, colors[c][i]);
                }
                out += ']';
            }
            out += "]}";
        }
        out += "]}";
    }
    out += ']';
    return out;
}

std::optional<std::vector<DinoHabitat>> PlayerData::FromJson(const std::string& text, std::string* error,
                                                             std::vector<SetAside>* setAside, int speciesCount) {
    // Records set aside are printed back to text, which walks them recursively.
    const bool tooDeep = !engine::TextLimits::JsonDepthWithin(text);
    StoredJson j = tooDeep ? StoredJson() : StoredJson::parse(text, nullptr, false);
    const char* why = tooDeep ? "nested too deep" : j.is_discarded() ? "not valid JSON" : !j.is_array() ? "not a list of habitats" : nullptr;
    if (why) {
        if (error) *error = why;
        return std::nullopt;
    }
    std::vector<DinoHabitat> out;
    std::vector<SetAside> aside;
    auto putAside = [&](const StoredJson& record, std::string reason) {
        aside.push_back({record.dump(), std::move(reason)});
    };
    for (const auto& e : j) {
        DinoHabitat h;
        std::string reason;
        if (!ReadHabitatHead(e, speciesCount, h, reason)) {
            putAside(e, reason);
            continue;
        }
        // A second habitat for one species joins the first, so every dinosaur stays in one place.
        DinoHabitat* into = nullptr;
        for (auto& seen : out)
            if (seen.id == h.id) into = &seen;
        if (!into) {
            out.push_back(std::move(h));
            into = &out.back();
        }
        if (auto dinos = e.find("dinos"); dinos != e.end() && dinos->is_array()) {
            for (const auto& d : *dinos) {
                Dino dino;
                if (!ReadDino(d, dino, reason)) {
                    putAside(d, "a dinosaur of habitat " + std::to_string(into->id) + ": " + reason);
                } else if (into->dinos.size() >= static_cast<std::size_t>(kMaxDinos)) {
                    putAside(d, "habitat " + std::to_string(into->id) + " already holds " + std::to_string(kMaxDinos) +
                                    " dinosaurs");
                } else {
                    into->dinos.push_back(std::move(dino));
                }
            }
        }
    }
    if (setAside) *setAside = std::move(aside);
    return out;
}

// --- Storage ---------------------------------------------------------------------------------

PlayerData::PlayerData() : _dinoHabitats(LoadData()) {}

std::vector<DinoHabitat> PlayerData::LoadData() {
    using engine::PlayerPrefs;
    if (!PlayerPrefs::HasKey(kKey)) InitData();
    const std::string text = PlayerPrefs::GetString(kKey);
    std::string error;
    std::vector<SetAside> aside;
    const int speciesCount = static_cast<int>(SO_Dinosaur::LoadAll("ScriptableObjects").size());
    if (auto habitats = FromJson(text, &error, &aside, speciesCount > 0 ? speciesCount : -1)) {
        if (aside.empty()) return std::move(*habitats);
        // Only what cannot be shown leaves the collection; it is kept whole, with why.
        std::string kept = "[";
        std::string reasons;
        for (std::size_t i = 0; i < aside.size(); ++i) {
            kept += (i ? "," : "") + aside[i].record;
            reasons += (i ? "; " : "") + aside[i].reason;
        }
        kept += "]";
        PlayerPrefs::SetString(kUnreadableKey, kept);
        PlayerPrefs::SetString(kKey, ToJson(*habitats));
        engine::Log::Error("saved dinosaurs: " + std::to_string(aside.size()) + " record(s) set aside under \"" +
                           kUnreadableKey + "\" (" + reasons + "); every other dinosaur is kept");
        return std::move(*habitats);
    }

    // Never let one bad text cost the child the game or the collection: keep it aside, start
    // again from empty habitats.
    PlayerPrefs::SetString(kUnreadableKey, text);
    engine::Log::Error(std::string("saved dinosaurs could not be read (") + error + "); the text is kept under \"" +
                       kUnreadableKey + "\" and a fresh collection is started");
    InitData();
    return FromJson(PlayerPrefs::GetString(kKey)).value_or(std::vector<DinoHabitat>{});
}

void PlayerData::InitData() {
    std::vector<DinoHabitat> habitats;
    for (const SO_Dinosaur* def : SO_Dinosaur::LoadAll("ScriptableObjects")) habitats.push_back(DinoHabitat{def->ID, {}, {}});
    engine::PlayerPrefs::SetString(kKey, ToJson(habitats));
}

void PlayerData::SaveData() {
    engine::PlayerPrefs::SetString(kKey, ToJson(_dinoHabitats));
    engine::PlayerPrefs::Save();
}

// --- Collection ------------------------------------------------------------------------------

void PlayerData::AddDino(int ID, const std::vector<engine::Color>& colors) {
    Dino dino;
    dino.SetColors(colors);
    DinoHabitat* habitat = nullptr;
    for (auto& h : _dinoHabitats)
        if (h.id == ID) {
            habitat = &h;
            break;
        }
    if (!habitat) {
        // A species that arrived after the collection was seeded: give it its habitat now
        // rather than drop the child's dinosaur.
        _dinoHabitats.push_back(DinoHabitat{ID, {}, {}});
        habitat = &_dinoHabitats.back();
    }
    habitat->dinos.insert(habitat->dinos.begin(), std::move(dino));
    while (habitat->dinos.size() > static_cast<std::size_t>(kMaxDinos)) habitat->dinos.erase(habitat->dinos.begin() + kMaxDinos);
    SaveData();
}

bool PlayerData::HasAnyDino() const {
    for (const auto& h : _dinoHabitats)
        if (!h.dinos.empty()) return true;
    return false;
}

bool PlayerData::HasHabitat(int ID) const {
    for (const auto& h : _dinoHabitats)
        if (h.id == ID) return !h.dinos.empty();
    return false;
}

std::vector<engine::Color> PlayerData::GetFirstDinoColor(int ID) const {
    for (const auto& h : _dinoHabitats)
        if (h.id == ID) {
            if (h.dinos.empty()) break;
            return h.dinos.front().Colors();
        }
    engine::Log::Error("GetFirstDinoColor: species " + std::to_string(ID) + " has no saved dinosaur — check HasHabitat first");
    return {};
}
