// What a puppet component holds: the live skeleton on a shared asset, its own looping
// animation when no Animator drives it, and the triangles it draws. Both the world-space
// SkeletonRenderer and the UI-space SkeletonGraphic are built on it.
//
// Index
//   PuppetVertex      one vertex of a puppet's mesh
//   PuppetMesh        triangles of one puppet, all from one atlas
//   Puppet            asset, skeleton, playback; BuildMesh
//   SkeletonHolder    the interface Animator and game code use to reach a component's skeleton
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonArt.h"

namespace engine {

// Colour is the slot's final tint, straight alpha; the atlas is premultiplied, so a drawer
// multiplies the texel by (r*a, g*a, b*a, a).
struct PuppetVertex {
    Vector2 position;   // target space (world units, or canvas units for UI puppets)
    Vector2 uv;         // atlas, 0..1, v down
    Color color;
};

struct PuppetMesh {
    std::vector<PuppetVertex> vertices;
    std::vector<std::uint32_t> indices;   // triangles, counter-clockwise
    std::shared_ptr<const SkeletonArt> art;  // the atlas every triangle samples
    void Clear() { vertices.clear(); indices.clear(); }
};

class Puppet {
public:
    // --- Asset ---
    bool Load(const std::string& puppetName);   // from PuppetLibrary; false (logged) when missing
    void SetAsset(PuppetAsset asset);
    const PuppetAsset& asset() const { return asset_; }
    Skeleton* skeleton() { return skeleton_ ? &*skeleton_ : nullptr; }
    const Skeleton* skeleton() const { return skeleton_ ? &*skeleton_ : nullptr; }

    // --- Own playback, used when no Animator sits on the same object ---
    std::string animation;    // looping animation name; empty holds the setup pose
    float time = 0;           // seconds into it
    float timeScale = 1;

    // Poses from its own playback and updates the world matrices.
    void PoseOwn(float dt);
    // Appends the triangles of the current pose, transformed by `toTarget` (skeleton space ->
    // target space). Slots with a transparent final colour are skipped.
    void AppendMesh(const Affine2& toTarget, PuppetMesh& mesh) const;
    // Target-space box of the current pose (empty rectangle without a skeleton).
    Rect BoundsIn(const Affine2& toTarget) const;

private:
    PuppetAsset asset_;
    std::optional<Skeleton> skeleton_;
};

class SkeletonHolder {
public:
    virtual ~SkeletonHolder() = default;
    virtual Puppet& puppet() = 0;
    Skeleton* skeleton() { return puppet().skeleton(); }
};

// The 2D part of a transform's matrix.
Affine2 AffineFrom(const Matrix4x4& m);

}  // namespace engine
