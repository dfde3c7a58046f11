#include "engine/anim/SkeletonRenderer.h"
#include "engine/core/Context.h"

#include <algorithm>

#include <map>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace puppet_registry {
std::vector<Ref<Component>>& LiveHolders() {
    struct Holders {
        std::vector<Ref<Component>> live;
    };
    return Context::Current().Get<Holders>().live;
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

void SkeletonRenderer::BuildMesh(PuppetMesh& mesh) const { puppet_.AppendMesh(skeletonToWorld(), mesh); }

Bounds SkeletonRenderer::bounds() const {
    Rect r = puppet_.BoundsIn(skeletonToWorld());
    Vector3 c{r.x + r.width / 2, r.y + r.height / 2, transform()->position().z};
    return {c, {r.width / 2, r.height / 2, 0}};
}

void SkeletonRenderer::Render(DrawList& list) {
    if (color.a <= 0) return;
    mesh_.Clear();
    BuildMesh(mesh_);
    SubmitPuppetMesh(list, mesh_, color);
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
    Graphic::Awake();
    if (puppet_.animation.empty()) puppet_.animation = startingAnimation;
}
void SkeletonGraphic::OnEnable() { puppet_registry::Add(this); }
void SkeletonGraphic::OnDisable() { puppet_registry::Remove(this); }

void SkeletonGraphic::BuildMesh(PuppetMesh& mesh) const {
    puppet_.AppendMesh(AffineFrom(transform()->localToWorldMatrix()) * skeletonToLocal(), mesh);
}

void SkeletonGraphic::Render(DrawList& list) {
    Color tint = drawColor();
    if (tint.a <= 0) return;
    mesh_.Clear();
    BuildMesh(mesh_);
    SubmitPuppetMesh(list, mesh_, tint);
}

// --- Atlas textures ---

std::shared_ptr<Texture> AtlasTexture(const std::shared_ptr<const SkeletonArt>& art) {
    struct AtlasCache {
        std::map<std::uint64_t, std::shared_ptr<Texture>> textures;
    };
    auto& cache = Context::Current().Get<AtlasCache>().textures;
    if (!art || art->pixels.empty()) return nullptr;
    auto& slot = cache[art->id];
    if (slot) return slot;
    slot = Texture::Create(art->width, art->height, "puppet atlas " + std::to_string(art->id));
    std::uint32_t* dst = slot->mutablePixels();
    const std::uint8_t* src = art->pixels.data();
    for (std::size_t i = 0, n = std::size_t(art->width) * art->height; i < n; ++i, src += 4) {
        std::uint32_t a = src[3];
        auto un = [a](std::uint8_t c) -> std::uint32_t { return a ? std::min<std::uint32_t>(255, (c * 255u + a / 2) / a) : 0; };
        dst[i] = (a << 24) | (un(src[0]) << 16) | (un(src[1]) << 8) | un(src[2]);
    }
    slot->MarkDirty();
    return slot;
}

void SubmitPuppetMesh(DrawList& list, const PuppetMesh& mesh, Color tint) {
    if (mesh.indices.empty()) return;
    std::shared_ptr<Texture> tex = AtlasTexture(mesh.art);
    if (!tex) return;
    static thread_local std::vector<DrawVertex> verts;
    static thread_local std::vector<int> idx;
    verts.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const PuppetVertex& v = mesh.vertices[i];
        verts[i] = {v.position, v.uv, v.color * tint};
    }
    idx.assign(mesh.indices.begin(), mesh.indices.end());
    list.Triangles(tex.get(), verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
}

}  // namespace engine
