// Puppet data: bones, slots, attachments and keyframed animations, loaded from our own JSON
// format (content/puppets/*.json). Shared by every puppet of a species; never changed after load.
//
// Index
//   Affine2          2D affine matrix used for bone and attachment transforms
//   BoneData         a bone of the hierarchy with its setup (rest) transform
//   SlotData         a drawing slot: bone, attachment (an SVG element id), setup tint
//   Animation        keyframed bone rotation/translation/scale and slot colour timelines
//   SkeletonData     the whole puppet; FromJson parses, FindBone/FindSlot/FindAnimation look up
//
// File format (all lengths in SVG units of the art file, y down as in the art; the loader turns
// them into world units with y up using "unitsPerWorld" and "origin"):
//   { "name": "rex", "art": "rex.svg", "unitsPerWorld": 100, "origin": [400, 560],
//     "bones": [ {"name": "root"},
//                {"name": "body", "parent": "root", "pivot": [380, 420], "rotation": 0,
//                 "scale": [1, 1]} ],
//     "slots": [ {"name": "body_Part1", "bone": "body", "part": "body_Part1", "color": "#FFFFFF"} ],
//     "animations": {
//        "idle0": { "duration": 2,
//                   "bones": { "body": { "rotate":    [[0, 0, "smooth"], [1, 3, "smooth"], [2, 0]],
//                                        "translate": [[0, 0, 0], [1, 0, -4]],
//                                        "scale":     [[0, 1, 1], [1, 1.03, 0.97]] } },
//                   "slots": { "lids": { "color": [[0, "#FFFFFF00", "step"], [1.9, "#FFFFFFFF"]] } } } } }
//   A key is [time, value..., curve]; curve is "linear" (default), "smooth" (ease in and out)
//   or "step" and shapes the segment that starts at that key. Rotations are degrees,
//   counter-clockwise on screen; translations are SVG units added to the setup pose; scales
//   multiply it. A slot's "part" is the id of an element in the art file; "rect": [x, y, w, h]
//   (SVG units) may be given instead of measuring the element. A slot's "alpha" (default 1) is
//   its animated alpha at rest: an eyelid with "alpha": 0 shows only while a key opens it. A bone's "pivot" is its origin in
//   art coordinates; "x"/"y" (local, world units) may be given instead.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Affine2 TRS(float x, float y, float rotationDeg, float sx, float sy);
    static Affine2 Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    Affine2 operator*(const Affine2& o) const;  // this applied after o
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 inverse() const;
    float determinant() const { return a * d - b * c; }
};

struct BoneData {
    std::string name;
    int parent = -1;                  // index into SkeletonData::bones; always before this bone
    float x = 0, y = 0;               // local position, world units
    float rotation = 0;               // local rotation, degrees
    float scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string part;                 // element id in the art file; empty = draws nothing
    std::optional<Rect> rect;         // art-space rectangle given in the file instead of measured
    Color color = Color::white();     // setup tint
    float alpha = 1;                  // rest value of the animated alpha ("alpha": 0 hides a lid until keyed)
};

enum class Curve : unsigned char { Linear, Smooth, Step };

struct FloatKey { float time; float value; Curve curve; };
struct Vec2Key { float time; float x, y; Curve curve; };
struct ColorKey { float time; Color color; Curve curve; };

struct BoneTimeline {
    int bone = 0;
    std::vector<FloatKey> rotate;     // degrees added to the setup rotation
    std::vector<Vec2Key> translate;   // world units added to the setup position
    std::vector<Vec2Key> scale;       // factors multiplying the setup scale
};

struct SlotTimeline {
    int slot = 0;
    std::vector<ColorKey> color;      // absolute animated colour, multiplied with the tint (blinks)
};

struct Animation {
    std::string name;
    float duration = 0;               // seconds
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;
};

// Curve-shaped position inside the segment [k0, k1] at time t (0..1).
float CurveFraction(Curve c, float fraction);
float SampleFloat(const std::vector<FloatKey>& keys, float time);
Vector2 SampleVec2(const std::vector<Vec2Key>& keys, float time);
Color SampleColor(const std::vector<ColorKey>& keys, float time);

struct SkeletonData {
    std::string name;
    std::string art;                  // SVG file, relative to the puppet file's folder
    float unitsPerWorld = 100;        // SVG units per world unit
    Vector2 origin;                   // art point that is the skeleton's (0, 0)
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;      // in draw order, first drawn first
    std::vector<Animation> animations;

    int FindBone(const std::string& name) const;       // -1 when missing
    int FindSlot(const std::string& name) const;       // -1 when missing
    const Animation* FindAnimation(const std::string& name) const;

    // Art space (SVG units, y down) to skeleton space (world units, y up).
    Vector2 ArtToSkeleton(Vector2 p) const { return {(p.x - origin.x) / unitsPerWorld, (origin.y - p.y) / unitsPerWorld}; }

    // Parses the JSON text; on failure returns nothing and sets `error` to a line that says
    // what to fix. Unknown bones/slots named by an animation are reported and skipped.
    static std::optional<SkeletonData> FromJson(const std::string& text, std::string* error = nullptr);
};

}  // namespace engine
