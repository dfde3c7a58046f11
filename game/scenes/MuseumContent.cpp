/*
 * Turns the museum's JSON files into plain structs, and those into sprites and moving scene
 * objects. The loaders go through Read, which logs a bad file, and then through the small readers,
 * which give missing keys their defaults. Build takes one picture, gets its sprite from ArtFor and
 * hands the new object to Animate. PrepareArt walks the same files ahead of time and also uses
 * ArtFor, so what it makes matches what Build will ask for.
 */
#include "game/scenes/MuseumContent.h"

#include <algorithm>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/tween/Tween.h"
#include "game/scenes/SceneKit.h"

using namespace engine;
using nlohmann::json;

namespace MuseumContent {

namespace {

// Anything but an array starting with two numbers gives the origin: [3] becomes (0, 0), while [1,
// 2, 9] becomes (1, 2).
Vector2 Vec(const json& j) {
    if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return {0, 0};
    return {j[0].get<float>(), j[1].get<float>()};
}

// Expects a JSON object, since value() throws on any other type; the callers check this first.
Picture ReadPicture(const json& j) {
    Picture p;
    p.art = j.value("Art", std::string());
    p.at = Vec(j.value("At", json::array()));
    p.order = j.value("Order", 0);
    p.scale = j.value("Scale", 1.0f);
    p.flip = j.value("Flip", false);
    if (const auto d = j.find("Detail"); d != j.end()) {
        // The size is tested before the four elements are read. [0, 0, 0, 400] passes; three
        // numbers or a negative one leave detail unset, so ArtFor draws the picture whole.
        if (d->is_array() && d->size() == 4 && std::all_of(d->begin(), d->end(), [](const json& v) { return v.is_number() && v.get<float>() >= 0; }))
            p.detail = engine::SpriteBorder{(*d)[0].get<float>(), (*d)[1].get<float>(), (*d)[2].get<float>(), (*d)[3].get<float>()};
        else
            Log::Warning("museum picture '" + p.art + "': \"Detail\" is not four sizes of 0 or more; the whole picture is kept");
    }
    if (j.contains("Motion") && j["Motion"].is_object()) {
        const json& m = j["Motion"];
        p.motion = {m.value("Kind", std::string()), m.value("Amount", 0.0f), m.value("Seconds", 1.0f)};
    }
    return p;
}

Place ReadPlace(const json& j) {
    return {Vec(j.value("At", json::array())), j.value("Scale", 1.0f), j.value("Order", 0), j.value("Flip", false)};
}

// A missing key gives an empty list, and entries that are not objects are dropped silently; the
// rest keep the file's order.
std::vector<Picture> ReadPictures(const json& j, const char* key) {
    std::vector<Picture> out;
    if (j.contains(key) && j[key].is_array())
        for (const json& e : j[key])
            if (e.is_object()) out.push_back(ReadPicture(e));
    return out;
}

bool Read(const std::string& name, json& out) {
    const std::optional<std::string> text = Resources::ReadFile("museum/" + name + ".json");
    if (!text) {
        Log::Error("museum content 'content/museum/" + name + ".json' cannot be read");
        return false;
    }
    // With exceptions switched off, a syntax error yields a discarded value, which is not an
    // object, so the check below catches broken text as well as a wrong top-level type.
    out = json::parse(*text, nullptr, false);
    if (!out.is_object()) {
        Log::Error("museum content 'content/museum/" + name + ".json' is not a JSON object");
        return false;
    }
    return true;
}

}  // namespace

// Pass a fresh Habitat: places are appended to and absent objects leave their fields alone, while
// far and inside are replaced. A missing floor is logged but still returns true.
bool LoadHabitat(const std::string& name, Habitat& out) {
    json j;
    if (!Read(name, j)) return false;
    if (j.contains("Floor") && j["Floor"].is_object()) out.floor = ReadPicture(j["Floor"]);
    out.far = ReadPictures(j, "Far");
    out.inside = ReadPictures(j, "Inside");
    out.insideMovement = j.value("InsideMovement", 0.05f);
    out.farMovement = j.value("FarMovement", 0.02f);
    if (j.contains("Places") && j["Places"].is_array())
        for (const json& e : j["Places"])
            if (e.is_object()) out.places.push_back(ReadPlace(e));
    if (j.contains("Silhouette") && j["Silhouette"].is_object()) out.silhouette = ReadPlace(j["Silhouette"]);
    if (out.floor.art.empty()) Log::Error("museum content '" + name + "' has no \"Floor\" — the carousel needs its width");
    return true;
}

bool LoadCloseUp(const std::string& name, CloseUp& out) {
    json j;
    if (!Read(name, j)) return false;
    out.items = ReadPictures(j, "Items");
    if (j.contains("Puppet") && j["Puppet"].is_object()) out.puppet = ReadPlace(j["Puppet"]);
    return true;
}

std::shared_ptr<Sprite> ArtFor(const Picture& p) {
    if (p.detail) {
        if (SceneKit::ArtOnDemand::active()) return Sprite::FromSvgFileOnDemand(p.art, &*p.detail, kPixelsPerUnit, {0.5f, 0.5f});
        return Sprite::FromSvgFileSliced(p.art, *p.detail, kPixelsPerUnit, {0.5f, 0.5f});
    }
    return SceneKit::Art(p.art, {kPixelsPerUnit});
}

// Content that fails to load is skipped, so one bad file does not cost the others their sprites.
std::vector<std::shared_ptr<Sprite>> PrepareArt(const std::vector<std::string>& habitats, const std::vector<std::string>& closeUps) {
    std::vector<Picture> pictures;
    for (const std::string& name : habitats) {
        Habitat habitat;
        if (!LoadHabitat(name, habitat)) continue;
        pictures.push_back(habitat.floor);
        for (const auto* list : {&habitat.far, &habitat.inside}) pictures.insert(pictures.end(), list->begin(), list->end());
    }
    for (const std::string& c : closeUps) {
        CloseUp set;
        if (LoadCloseUp(c, set)) pictures.insert(pictures.end(), set.items.begin(), set.items.end());
    }
    // One sprite for each file as it is drawn (whole, or as the detail it names).
    std::set<std::pair<std::string, std::vector<float>>> seen;
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const Picture& p : pictures) {
        if (p.art.empty()) continue;
        std::vector<float> detail;
        if (p.detail) detail = {p.detail->left, p.detail->bottom, p.detail->right, p.detail->top};
        // The detail is part of the key: a file used twice whole gives one sprite, but used whole
        // and with [0, 0, 0, 400] it gives two, because they are drawn differently.
        if (seen.insert({p.art, detail}).second) sprites.push_back(ArtFor(p));
    }
    return sprites;
}

GameObject* Build(const Picture& p, Transform* parent) {
    // The object is named after the file: "art/museum/fern.svg" gives "fern". Without a slash,
    // npos + 1 wraps to 0 and the whole string is kept.
    const std::string name = p.art.substr(p.art.find_last_of('/') + 1);
    GameObject* g = SceneKit::SpriteObject(name.substr(0, name.find('.')).c_str(), parent, ArtFor(p), {p.at.x, p.at.y, 0}, p.order);
    g->transform()->SetLocalScale({p.flip ? -p.scale : p.scale, p.scale, 1});
    // Must follow the placing and scaling above, because motions start from the transform as it
    // stands and "pulse" multiplies its scale.
    Animate(g->transform(), p.motion);
    return g;
}

void Animate(Transform* t, const Motion& m) {
    if (m.kind.empty() || m.seconds <= 0) return;
    const TweenSettings yoyo{.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo, .relative = true};
    if (m.kind == "bob") Tweens::MoveLocalY(t, m.amount, m.seconds, yoyo);
    else if (m.kind == "hop") Tweens::MoveLocalY(t, m.amount, m.seconds, {.ease = Ease::OutQuad, .loops = -1, .loopMode = LoopMode::Yoyo, .relative = true});
    else if (m.kind == "drift") Tweens::MoveLocalX(t, m.amount, m.seconds, yoyo);
    else if (m.kind == "sway") {
        // Starts half the swing to one side so that the relative turn is centred on upright: an
        // amount of 4 swings between -2 and 2 degrees. This replaces any earlier local rotation.
        t->SetLocalEulerAngles({0, 0, -m.amount / 2});
        Tweens::RotateLocal(t, {0, 0, m.amount}, m.seconds, yoyo);
    } else if (m.kind == "pulse") {
        const Vector3 s = t->localScale();
        // The target is absolute, unlike the other motions, and is worked out from the current
        // scale so that a flip survives: (-2, 2) with amount 1.1 grows to (-2.2, 2.2).
        Tweens::Scale(t, {s.x * m.amount, s.y * m.amount, 1}, m.seconds,
                      {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});
    } else if (m.kind == "spin") {
        // Linear easing keeps the turning speed even; an eased spin would slow down at each loop.
        Tweens::RotateLocal(t, {0, 0, m.amount}, m.seconds, {.ease = Ease::Linear, .loops = -1, .relative = true});
    } else {
        Log::Warning("museum content: unknown motion '" + m.kind + "'");
    }
}

}  // namespace MuseumContent
