/*
 * Turns a puppet's JSON text into bones, slots and animations, and supplies the matrix and
 * key-sampling maths for posing them. FromJson works in dependency order: scale and origin, then
 * bones, then slots that name bones, then animations that name both. Names become indices through
 * FindBone and FindSlot, so what a name refers to must already be in the data. The helpers report
 * bad input by throwing ParseError, which FromJson turns into an error message and an empty
 * result. The key order checked while loading is what the binary search behind the Sample
 * functions relies on.
 */
#include "engine/anim/SkeletonData.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/TextLimits.h"

namespace engine {

// Scales first, then rotates, then moves. The first two values are where the x axis lands and the
// next two the y axis: 90 degrees with scale (2, 1) gives about (0, 2) and (-1, 0).
Affine2 Affine2::TRS(float x, float y, float rotationDeg, float sx, float sy) {
    float r = rotationDeg * kDeg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
}

// The right-hand matrix acts first, so a bone's skeleton matrix is parent * local; swapping the
// operands gives a different pose.
Affine2 Affine2::operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine2 Affine2::inverse() const {
    float det = determinant();
    // A bone scaled to zero on either axis has no inverse. A default matrix comes back instead of
    // a division by zero, so the result cannot be relied on to undo this one.
    if (std::fabs(det) < 1e-12f) return {};
    float id = 1.0f / det;
    Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
    // The offset uses the already inverted axes: undoing the move means carrying -(tx, ty) through
    // the inverse rotation and scale.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

float CurveFraction(Curve c, float f) {
    switch (c) {
        // Zero for the whole segment holds the starting key's value until the next key takes over.
        case Curve::Step: return 0;
        // Eases in and out with no slope at either end; a quarter of the way along gives 0.0625 *
        // 2.5 = 0.15625.
        case Curve::Smooth: return f * f * (3 - 2 * f);
        default: return f;
    }
}

namespace {
// Finds the segment holding `time`: keys[i].time <= time < keys[i+1].time. Returns the index
// of the segment start and the curve-shaped fraction; -1 before the first key, n-1 after the last.
template <typename K>
int Segment(const std::vector<K>& keys, float time, float& frac) {
    // Callers must rule out an empty track first, since front() needs a key. At both ends the
    // fraction stays 0 and the caller takes the end key's value directly.
    frac = 0;
    if (time <= keys.front().time) return -1;
    std::size_t n = keys.size();
    if (time >= keys[n - 1].time) return static_cast<int>(n - 1);
    // The returns above guarantee that time lies strictly between the first and last key, so the
    // invariant holds from the start. When inner keys share a time, the later one wins: with times
    // 0, 1, 1, 2, sampling at 1 ends on index 2, so the value jumps there.
    std::size_t lo = 0, hi = n - 1;  // keys[lo].time <= time < keys[hi].time
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= time) lo = mid; else hi = mid;
    }
    float span = keys[hi].time - keys[lo].time;
    float f = span > 0 ? (time - keys[lo].time) / span : 0;
    // The curve belongs to the key that starts the segment; the one on the last key has no effect.
    frac = CurveFraction(keys[lo].curve, f);
    return static_cast<int>(lo);
}
}  // namespace

// Time outside the track is clamped to the nearest end key; nothing is extrapolated or looped
// here.
float SampleFloat(const std::vector<FloatKey>& keys, float time) {
    if (keys.empty()) return 0;
    float f;
    int i = Segment(keys, time, f);
    if (i < 0) return keys.front().value;
    if (i >= static_cast<int>(keys.size()) - 1) return keys.back().value;
    return Lerp(keys[i].value, keys[i + 1].value, f);
}

// An empty track gives a default Vector2 whether it holds offsets or scales, so a caller wanting
// another resting value must test for emptiness itself.
Vector2 SampleVec2(const std::vector<Vec2Key>& keys, float time) {
    if (keys.empty()) return {};
    float f;
    int i = Segment(keys, time, f);
    if (i < 0) return {keys.front().x, keys.front().y};
    if (i >= static_cast<int>(keys.size()) - 1) return {keys.back().x, keys.back().y};
    return {Lerp(keys[i].x, keys[i + 1].x, f), Lerp(keys[i].y, keys[i + 1].y, f)};
}

Color SampleColor(const std::vector<ColorKey>& keys, float time) {
    // White leaves a colour unchanged when multiplied in, so it serves as the neutral value for an
    // empty track.
    if (keys.empty()) return Color::white();
    float f;
    int i = Segment(keys, time, f);
    if (i < 0) return keys.front().color;
    if (i >= static_cast<int>(keys.size()) - 1) return keys.back().color;
    return Color::Lerp(keys[i].color, keys[i + 1].color, f);
}

// A linear search that also works on a half-built skeleton. FromJson uses this to spot duplicates
// and to accept as parents only bones already added.
int SkeletonData::FindBone(const std::string& n) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == n) return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlot(const std::string& n) const {
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == n) return static_cast<int>(i);
    return -1;
}

// The pointer refers into the animations vector, so it is good only while that vector is unchanged
// and the SkeletonData lives.
const Animation* SkeletonData::FindAnimation(const std::string& n) const {
    for (const auto& a : animations)
        if (a.name == n) return &a;
    return nullptr;
}

namespace {
using json = nlohmann::json;

// Not derived from std::exception, so it needs its own catch in FromJson; it must not escape from
// there.
struct ParseError {
    std::string message;
};

float Num(const json& j, const std::string& what) {
    if (!j.is_number()) throw ParseError{what + " must be a number"};
    return j.get<float>();
}

Curve ParseCurve(const json& j, const std::string& what) {
    if (!j.is_string()) throw ParseError{what + ": the curve must be \"linear\", \"smooth\" or \"step\""};
    std::string s = j.get<std::string>();
    if (s == "linear") return Curve::Linear;
    if (s == "smooth") return Curve::Smooth;
    if (s == "step") return Curve::Step;
    throw ParseError{what + ": unknown curve \"" + s + "\" (use linear, smooth or step)"};
}

Color ParseColor(const json& j, const std::string& what) {
    Color c;
    if (!j.is_string() || !Color::TryParseHtml(j.get<std::string>().c_str(), c))
        throw ParseError{what + " must be a colour like \"#RRGGBB\" or \"#RRGGBBAA\""};
    return c;
}

// A key array: [time, v1..vn, curve?]
const json& Key(const json& k, std::size_t values, const std::string& what) {
    if (!k.is_array() || k.size() < values + 1 || k.size() > values + 2)
        throw ParseError{what + ": a key is [time, " + std::to_string(values) + " value(s), optional curve]"};
    return k;
}

template <typename K>
void CheckOrder(const std::vector<K>& keys, const std::string& what) {
    // Equal neighbouring times are allowed, which is how a track makes an instant jump. Going
    // backwards would break the binary search in Segment.
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time < keys[i - 1].time) throw ParseError{what + ": key times must not go backwards"};
}

// The index must be one past the last value, the optional place that Key allows; a key without it
// is linear.
Curve CurveAt(const json& k, std::size_t idx, const std::string& what) {
    return k.size() > idx ? ParseCurve(k[idx], what) : Curve::Linear;
}
}  // namespace

std::optional<SkeletonData> SkeletonData::FromJson(const std::string& text, std::string* error) {
    // Too deep a document is refused unparsed: copying its values would overflow the stack.
    json j = TextLimits::JsonDepthWithin(text) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    // Every failure leaves through here, so a caller passing no error string still gets an empty
    // optional.
    auto fail = [&](const std::string& m) -> std::optional<SkeletonData> {
        if (error) *error = m;
        return std::nullopt;
    };
    if (j.is_discarded() || !j.is_object()) return fail("puppet file is not a JSON object — check for a missing comma or brace");
    SkeletonData d;
    try {
        d.name = j.value("name", "");
        d.art = j.value("art", "");
        if (j.contains("unitsPerWorld")) d.unitsPerWorld = Num(j["unitsPerWorld"], "unitsPerWorld");
        // Tested even when the file leaves the field out, because the division below needs a
        // positive number.
        if (d.unitsPerWorld <= 0) throw ParseError{"unitsPerWorld must be above 0"};
        if (j.contains("origin")) {
            const json& o = j["origin"];
            if (!o.is_array() || o.size() != 2) throw ParseError{"origin must be [x, y]"};
            d.origin = {Num(o[0], "origin x"), Num(o[1], "origin y")};
        }
        // World units per art unit. With 100 units per world, a translate key of [0.5, 20, 30] is
        // stored as (0.2, -0.3).
        const float k = 1.0f / d.unitsPerWorld;

        const json bones = j.value("bones", json::array());
        if (!bones.is_array() || bones.empty()) throw ParseError{"a puppet needs at least one bone in \"bones\""};
        std::vector<Vector2> pivots;  // skeleton-space setup origin of each bone
        for (const json& b : bones) {
            BoneData bd;
            bd.name = b.value("name", "");
            if (bd.name.empty()) throw ParseError{"every bone needs a \"name\""};
            if (d.FindBone(bd.name) >= 0) throw ParseError{"bone \"" + bd.name + "\" is defined twice"};
            std::string what = "bone \"" + bd.name + "\"";
            // Since the bone itself is not in the list yet, it can't be its own parent, and a
            // parent on the first bone is refused as well. Bone 0 is thus the single root and
            // every parent's index is lower than its child's.
            if (b.contains("parent")) {
                bd.parent = d.FindBone(b["parent"].get<std::string>());
                if (bd.parent < 0) throw ParseError{what + ": its parent must be listed before it"};
            } else if (!d.bones.empty()) {
                throw ParseError{what + " has no parent; only the first bone may be the root"};
            }
            if (b.contains("rotation")) bd.rotation = Num(b["rotation"], what + " rotation");
            if (b.contains("scale")) {
                const json& s = b["scale"];
                if (!s.is_array() || s.size() != 2) throw ParseError{what + ": scale must be [x, y]"};
                bd.scaleX = Num(s[0], what + " scale");
                bd.scaleY = Num(s[1], what + " scale");
            }
            Vector2 world;
            if (b.contains("pivot")) {
                const json& p = b["pivot"];
                if (!p.is_array() || p.size() != 2) throw ParseError{what + ": pivot must be [x, y]"};
                world = d.ArtToSkeleton({Num(p[0], what + " pivot"), Num(p[1], what + " pivot")});
            }
            // Pushed even for a bone without a pivot, so that pivots, d.bones and the JSON array
            // keep matching indices.
            pivots.push_back(world);
            d.bones.push_back(bd);
        }
        // Pivots are absolute; turn them into local offsets through the parents' setup matrices.
        std::vector<Affine2> setup(d.bones.size());
        // Parents come first in the list, so setup[bd.parent] is already final when a child reads
        // it. For a root at (1, 0) turned 90 degrees, a child pivot at (1, 2) becomes the local
        // offset (2, 0).
        for (std::size_t i = 0; i < d.bones.size(); ++i) {
            BoneData& bd = d.bones[i];
            const json& b = bones[i];
            if (b.contains("pivot")) {
                Vector2 local = bd.parent >= 0 ? setup[bd.parent].inverse().Apply(pivots[i]) : pivots[i];
                bd.x = local.x;
                bd.y = local.y;
            } else {
                // Used when there is no pivot: x and y are taken as they stand, as an offset in
                // the parent's space, without the art conversion that pivots go through.
                bd.x = b.contains("x") ? Num(b["x"], "bone x") : 0;
                bd.y = b.contains("y") ? Num(b["y"], "bone y") : 0;
            }
            Affine2 local = Affine2::TRS(bd.x, bd.y, bd.rotation, bd.scaleX, bd.scaleY);
            setup[i] = bd.parent >= 0 ? setup[bd.parent] * local : local;
        }

        // Slots are optional. Their order in the file becomes the slot index that timelines refer
        // to.
        const json slots = j.value("slots", json::array());
        for (const json& s : slots) {
            SlotData sd;
            sd.name = s.value("name", "");
            if (sd.name.empty()) throw ParseError{"every slot needs a \"name\""};
            if (d.FindSlot(sd.name) >= 0) throw ParseError{"slot \"" + sd.name + "\" is defined twice"};
            std::string what = "slot \"" + sd.name + "\"";
            sd.bone = d.FindBone(s.value("bone", ""));
            if (sd.bone < 0) throw ParseError{what + ": its \"bone\" is not a bone of this puppet"};
            sd.part = s.value("part", "");
            if (s.contains("rect")) {
                const json& r = s["rect"];
                if (!r.is_array() || r.size() != 4) throw ParseError{what + ": rect must be [x, y, w, h]"};
                sd.rect = Rect{Num(r[0], what), Num(r[1], what), Num(r[2], what), Num(r[3], what)};
            }
            if (s.contains("color")) sd.color = ParseColor(s["color"], what + " color");
            // Kept apart from the colour's own alpha and limited to 0..1, so 1.5 is stored as 1.
            if (s.contains("alpha")) sd.alpha = Clamp01(Num(s["alpha"], what + " alpha"));
            d.slots.push_back(std::move(sd));
        }

        const json anims = j.value("animations", json::object());
        if (!anims.is_object()) throw ParseError{"\"animations\" must be an object of named animations"};
        // nlohmann::json keeps object members sorted by key, so animations end up in name order
        // rather than file order.
        for (auto it = anims.begin(); it != anims.end(); ++it) {
            Animation a;
            a.name = it.key();
            std::string what = "animation \"" + a.name + "\"";
            const json& aj = it.value();
            const json boneTimelines = aj.value("bones", json::object());
            const json slotTimelines = aj.value("slots", json::object());
            for (auto bt = boneTimelines.begin(); bt != boneTimelines.end(); ++bt) {
                BoneTimeline tl;
                tl.bone = d.FindBone(bt.key());
                if (tl.bone < 0) {
                    // An unknown name costs only its own timeline, which adds nothing to the
                    // duration. A malformed key in a known one fails the whole load.
                    Log::Warning("puppet '" + d.name + "': " + what + " names bone \"" + bt.key() + "\", which does not exist — skipped");
                    continue;
                }
                std::string w = what + " bone \"" + bt.key() + "\"";
                const json& bj = bt.value();
                for (const json& key : bj.value("rotate", json::array())) {
                    Key(key, 1, w + " rotate");
                    tl.rotate.push_back({Num(key[0], w), Num(key[1], w), CurveAt(key, 2, w)});
                }
                for (const json& key : bj.value("translate", json::array())) {
                    Key(key, 2, w + " translate");
                    // Art units, y down, into world units, y up.
                    tl.translate.push_back({Num(key[0], w), Num(key[1], w) * k, -Num(key[2], w) * k, CurveAt(key, 3, w)});
                }
                for (const json& key : bj.value("scale", json::array())) {
                    Key(key, 2, w + " scale");
                    tl.scale.push_back({Num(key[0], w), Num(key[1], w), Num(key[2], w), CurveAt(key, 3, w)});
                }
                CheckOrder(tl.rotate, w);
                CheckOrder(tl.translate, w);
                CheckOrder(tl.scale, w);
                // Without an explicit duration, an animation lasts until the latest key on any of
                // its bone or slot tracks.
                for (auto& kk : tl.rotate) a.duration = std::max(a.duration, kk.time);
                for (auto& kk : tl.translate) a.duration = std::max(a.duration, kk.time);
                for (auto& kk : tl.scale) a.duration = std::max(a.duration, kk.time);
                a.bones.push_back(std::move(tl));
            }
            for (auto st = slotTimelines.begin(); st != slotTimelines.end(); ++st) {
                SlotTimeline tl;
                tl.slot = d.FindSlot(st.key());
                if (tl.slot < 0) {
                    Log::Warning("puppet '" + d.name + "': " + what + " names slot \"" + st.key() + "\", which does not exist — skipped");
                    continue;
                }
                std::string w = what + " slot \"" + st.key() + "\"";
                const json colorKeys = st.value().value("color", json::array());
                for (const json& key : colorKeys) {
                    Key(key, 1, w + " color");
                    tl.color.push_back({Num(key[0], w), ParseColor(key[1], w), CurveAt(key, 2, w)});
                }
                CheckOrder(tl.color, w);
                for (auto& kk : tl.color) a.duration = std::max(a.duration, kk.time);
                a.slots.push_back(std::move(tl));
            }
            // Replaces the computed length, whether longer or shorter, so it must come after all
            // the tracks. With the last key at 0.8 and a duration of 1.2, the final values hold
            // for the remaining 0.4.
            if (aj.contains("duration")) a.duration = Num(aj["duration"], what + " duration");
            d.animations.push_back(std::move(a));
        }
    } catch (const ParseError& e) {
        return fail("puppet '" + d.name + "': " + e.message);
    } catch (const nlohmann::json::exception& e) {
        // Reached when value() or get() meets another JSON type than it needs, such as a number
        // for "name". The partly filled data is dropped, as with a ParseError.
        return fail("puppet '" + d.name + "': a value has the wrong type (" + std::string(e.what()) + ")");
    }
    return d;
}

}  // namespace engine
