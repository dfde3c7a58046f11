#include "engine/anim/SkeletonRenderer.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

namespace puppet_registry {
std::vector<Ref<Component>>& LiveHolders() {
    static std::vector<Ref<Component>> v;
    return v;
}
void Add(Component* c) {
    AnimationSystem::EnsureInstalled();
    LiveHolders().push_back(Ref<Component>(c));
}
void Remove(Component* c) {
    std::erase_if(LiveHolders(), [c](const Ref<Component>& r) { return !r || r.get() == c; });
}
}  // namespace puppet_registry

namespace {
Slot* FindIn(Puppet& p, const std::string& name) {
    Skeleton* sk = p.skeleton();
    return sk ? sk->FindSlot(name) : nullptr;
}
bool Tint(Puppet& p, const std::string& name, Color tint, const char* who) {
    if (Slot* s = FindIn(p, name)) {
        s->color = tint;
        return true;
    }
    Log::Warning(std::string(who) + ": no slot \"" + name + "\" in puppet '" +
                 (p.skeleton() ? p.skeleton()->data().name : std::string("(none)")) + "'");
    return false;
}
// The first pose, so a puppet created this frame draws posed before the animation stage runs.
void FirstPose(Puppet& p, const std::string& anim) {
    if (p.animation.empty()) p.animation = anim;
    p.PoseOwn(0);
}
}  // namespace

// --- SkeletonRenderer ---

bool SkeletonRenderer::SetPuppet(const std::string& puppetName) {
    if (!puppet_.Load(puppetName)) return false;
    FirstPose(puppet_, startingAnimation);
    return true;
}

void SkeletonRenderer::SetAsset(PuppetAsset asset) {
    puppet_.SetAsset(std::move(asset));
    FirstPose(puppet_, startingAnimation);
}

Slot* SkeletonRenderer::FindSlot(const std::string& name) { return FindIn(puppet_, name); }
bool SkeletonRenderer::SetSlotColor(const std::string& name, Color tint) { return Tint(puppet_, name, tint, "SkeletonRenderer"); }

void SkeletonRenderer::Awake() {
    if (puppet_.animation.empty()) puppet_.animation = startingAnimation;
}
void SkeletonRenderer::OnEnable() { puppet_registry::Add(this); }
void SkeletonRenderer::OnDisable() { puppet_registry::Remove(this); }

Affine2 SkeletonRenderer::skeletonToWorld() const { return AffineFrom(transform()->localToWorldMatrix()); }

bool SkeletonRenderer::BuildMesh(PuppetMesh& mesh) {
    if (!puppet_.skeleton()) return false;
    std::size_t before = mesh.indices.size();
    puppet_.AppendMesh(skeletonToWorld(), mesh);
    return mesh.indices.size() > before;
}

Bounds SkeletonRenderer::bounds() const {
    Rect r = puppet_.BoundsIn(skeletonToWorld());
    Vector3 c{r.x + r.width / 2, r.y + r.height / 2, transform()->position().z};
    return {c, {r.width / 2, r.height / 2, 0}};
}

// --- SkeletonGraphic ---

bool SkeletonGraphic::SetPuppet(const std::string& puppetName) {
    if (!puppet_.Load(puppetName)) return false;
    FirstPose(puppet_, startingAnimation);
    return true;
}

void SkeletonGraphic::SetAsset(PuppetAsset asset) {
    puppet_.SetAsset(std::move(asset));
    FirstPose(puppet_, startingAnimation);
}

Slot* SkeletonGraphic::FindSlot(const std::string& name) { return FindIn(puppet_, name); }
bool SkeletonGraphic::SetSlotColor(const std::string& name, Color tint) { return Tint(puppet_, name, tint, "SkeletonGraphic"); }

void SkeletonGraphic::Awake() {
    if (puppet_.animation.empty()) puppet_.animation = startingAnimation;
}
void SkeletonGraphic::OnEnable() { puppet_registry::Add(this); }
void SkeletonGraphic::OnDisable() { puppet_registry::Remove(this); }

bool SkeletonGraphic::BuildMesh(PuppetMesh& mesh) {
    if (!puppet_.skeleton()) return false;
    std::size_t before = mesh.vertices.size();
    puppet_.AppendMesh(skeletonToLocal(), mesh);
    for (std::size_t i = before; i < mesh.vertices.size(); ++i) mesh.vertices[i].color = mesh.vertices[i].color * color;
    return mesh.vertices.size() > before;
}

}  // namespace engine
