#include "engine/anim/SkeletonRenderer.h"
#include "engine/core/Context.h"

#include <algorithm>
#include <cmath>

#include <map>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/SoftwareRaster.h"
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
    if (!art || art->pixels.empty() || !art->derived) return nullptr;
    std::lock_guard lock(art->derived->mutex);
    std::shared_ptr<Texture>& slot = art->derived->texture;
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

namespace {
std::uint32_t PackArgb(const Color& c) {
    // Half away from zero as lround, without its library call (four a vertex); in double, where
    // adding the half is exact. Not a number packs as 0.
    auto b = [](float v) {
        const float k = std::clamp(v, 0.0f, 1.0f) * 255.0f;
        return k >= 0 ? static_cast<std::uint32_t>(double(k) + 0.5) : 0u;
    };
    return (b(c.a) << 24) | (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

// An atlas drawn much smaller than it was rasterised jumps several texels a pixel, and every
// pixel misses the cache. Level k keeps every 2^k-th texel (the middle of each block), so
// sampling it is still a nearest sample of the atlas, a pixel or so of the atlas off at most:
// the same picture, read from a few times less memory. Kept with the atlas while it lives,
// in the screen's byte order, which spares the rasteriser turning every texel around.
constexpr int kMaxAtlasLevel = 2;   // parts are padded by two atlas pixels
RasterImage AtlasLevel(const SkeletonArt& art, int level) {
    if (level <= 0 || !art.derived) return {art.pixels.data(), art.width, art.height};
    std::lock_guard lock(art.derived->mutex);
    std::vector<std::uint8_t>& px = art.derived->levels[level - 1];
    const int step = 1 << level, w = (art.width + step - 1) >> level, h = (art.height + step - 1) >> level;
    if (px.empty()) {
        px.resize(std::size_t(w) * std::size_t(h) * 4);
        const std::uint32_t* src = reinterpret_cast<const std::uint32_t*>(art.pixels.data());
        std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(px.data());
        for (int y = 0; y < h; ++y) {
            const int sy = std::min(y * step + step / 2, art.height - 1);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t t = src[std::size_t(sy) * art.width + std::min(x * step + step / 2, art.width - 1)];
                dst[std::size_t(y) * w + x] = (t & 0xFF00FF00u) | ((t & 0xFFu) << 16) | ((t >> 16) & 0xFFu);   // to ARGB
            }
        }
    }
    return {px.data(), w, h, true};
}

// On the software renderer a puppet is rasterised here, straight into the screen's pixels: SDL's
// generic triangles cost some 45 blits a pixel. Masked puppets keep the list's clipping.
bool RasterPuppetMesh(DrawList& list, const PuppetMesh& mesh, Color tint) {
    if (!list.snapsToPixels() || list.masked() || !mesh.art) return false;
    const SkeletonArt& art = *mesh.art;
    if (art.width <= 0 || art.height <= 0 || art.pixels.size() < std::size_t(art.width) * std::size_t(art.height) * 4) return false;
    RasterTarget target;
    list.Flush();   // what the list holds draws first
    if (!SoftwareTargetOf(list.device(), target)) return false;
    static thread_local std::vector<RasterVertex> verts;
    verts.resize(mesh.vertices.size());
    const Color listTint = list.tint();
    const float w = float(art.width), h = float(art.height);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const PuppetVertex& v = mesh.vertices[i];
        const Vector2 p = list.ToScreen(v.position);
        verts[i] = {p.x, p.y, v.uv.x * w, v.uv.y * h, PackArgb(v.color * tint * listTint)};
    }
    const int n = static_cast<int>(verts.size());
    const std::size_t count = mesh.indices.size() / 3 * 3;
    double screenArea = 0, texelArea = 0;
    for (std::size_t t = 0; t < count; t += 3) {
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= std::uint32_t(n) || b >= std::uint32_t(n) || c >= std::uint32_t(n)) continue;
        const RasterVertex &va = verts[a], &vb = verts[b], &vc = verts[c];
        const float pa[2] = {va.x, va.y}, pb[2] = {vb.x, vb.y}, pc[2] = {vc.x, vc.y};
        list.CountDrawn(pa, pb, pc);
        screenArea += std::fabs(double(vb.x - va.x) * (vc.y - va.y) - double(vc.x - va.x) * (vb.y - va.y));
        texelArea += std::fabs(double(vb.u - va.u) * (vc.v - va.v) - double(vc.u - va.u) * (vb.v - va.v));
    }
    // Atlas texels a screen pixel spans; the level that still has at least one a pixel.
    const double span = screenArea > 0 ? std::sqrt(texelArea / screenArea) : 1;
    int level = 0;
    while (level < kMaxAtlasLevel && span >= double(2 << level)) ++level;
    if (level > 0) {
        const float k = 1.0f / float(1 << level);
        for (RasterVertex& v : verts) {
            v.u *= k;
            v.v *= k;
        }
    }
    RasterTriangles(target, AtlasLevel(art, level), verts.data(), n, mesh.indices.data(), static_cast<int>(count));
    return true;
}
}  // namespace

void SubmitPuppetMesh(DrawList& list, const PuppetMesh& mesh, Color tint) {
    if (mesh.indices.empty()) return;
    if (RasterPuppetMesh(list, mesh, tint)) return;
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
