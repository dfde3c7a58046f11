/*
 * Keeps one shared puppet asset with its own live skeleton, plays a looping animation on it and
 * turns the pose into triangles or a box. SetAsset builds the skeleton, PoseOwn or another driver
 * poses it, and AppendMesh and BoundsIn only read the bone matrices, so they show the pose as of
 * the last UpdateWorldTransform.
 */
#include "engine/anim/Puppet.h"

#include "engine/core/Log.h"

namespace engine {

bool Puppet::Load(const std::string& puppetName) {
    PuppetAsset a = PuppetLibrary::Load(puppetName);
    // On failure the asset and skeleton already held stay as they were.
    if (!a) return false;
    SetAsset(std::move(a));
    return true;
}

void Puppet::SetAsset(PuppetAsset a) {
    asset_ = std::move(a);
    // A new skeleton starts in the setup pose with the file's tints, so painted colours and Bone
    // or Slot pointers from the earlier one are lost.
    if (asset_.data) skeleton_.emplace(asset_.data);
    else skeleton_.reset();
}

void Puppet::PoseOwn(float dt) {
    if (!skeleton_) return;
    time += dt * timeScale;
    // Apply adds offsets to the current pose, so without this reset they would pile up from frame
    // to frame.
    skeleton_->ResetPose();
    if (!animation.empty() && !skeleton_->Apply(animation, time, true)) {
        Log::Warning("puppet '" + skeleton_->data().name + "' has no animation \"" + animation +
                     "\" — holding the rest pose; check the puppet file");
        // Clearing the name makes the warning appear once instead of on every frame.
        animation.clear();
    }
    skeleton_->UpdateWorldTransform();
}

void Puppet::AppendMesh(const Affine2& toTarget, PuppetMesh& mesh) const {
    if (!skeleton_ || !asset_.art) return;
    mesh.art = asset_.art;
    const auto& quads = asset_.art->quads;
    const auto& bones = skeleton_->bones();
    for (std::size_t i = 0; i < skeleton_->slots().size() && i < quads.size(); ++i) {
        const PartQuad& q = quads[i];
        if (!q.visible) continue;
        const Slot& s = skeleton_->slots()[i];
        Color c = s.FinalColor();
        if (c.a <= 0.002f) continue;
        Affine2 m = toTarget * bones[s.bone].world;
        // The mesh may already hold vertices, so new indices count from its present end.
        auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (int k = 0; k < q.count; ++k) mesh.vertices.push_back({m.Apply(q.corners[k]), q.uv[k], c});
        // A strip zig-zagging across the convex polygon: each triangle spans a band, which keeps
        // the boxes a software rasteriser scans small. The corners run clockwise on screen, so
        // the winding is flipped to counter-clockwise unless a mirrored bone turned them already.
        const bool flip = m.determinant() >= 0;
        auto tri = [&](int a, int b, int z) {
            mesh.indices.push_back(base + static_cast<std::uint32_t>(a));
            mesh.indices.push_back(base + static_cast<std::uint32_t>(flip ? z : b));
            mesh.indices.push_back(base + static_cast<std::uint32_t>(flip ? b : z));
        };
        int lo = 0, hi = q.count - 1;
        bool fromLow = true;
        // Five corners give (0,1,4), (1,3,4), (1,2,3): two triangles fewer than corners.
        while (hi - lo >= 2) {
            if (fromLow) { tri(lo, lo + 1, hi); ++lo; }
            else { tri(lo, hi - 1, hi); --hi; }
            fromLow = !fromLow;
        }
    }
}

Rect Puppet::BoundsIn(const Affine2& toTarget) const {
    if (!skeleton_ || !asset_.art) return {};
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const auto& quads = asset_.art->quads;
    for (std::size_t i = 0; i < skeleton_->slots().size() && i < quads.size(); ++i) {
        // Unlike AppendMesh this ignores the slot's colour, so a fully transparent part still
        // widens the box.
        if (!quads[i].visible) continue;
        Affine2 m = toTarget * skeleton_->bones()[skeleton_->slots()[i].bone].world;
        for (int k = 0; k < quads[i].count; ++k) {
            Vector2 p = m.Apply(quads[i].corners[k]);
            if (!any) { x0 = x1 = p.x; y0 = y1 = p.y; any = true; }
            x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Affine2 AffineFrom(const Matrix4x4& m) { return {m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]}; }

}  // namespace engine
