#include "engine/scratch/ScratchCard.h"
#include "engine/core/Context.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
void QueryOccluders(const Camera* camera, const DrawList& list, std::vector<Occluder>& out, std::vector<PixelRect>& rects);
std::vector<ScratchCard*>& Registry() {
    struct Cards {
        std::vector<ScratchCard*> live;
    };
    return Context::Current().Get<Cards>().live;
}
}  // namespace

void ScratchCard::Awake() { EnsureMask(); }
void ScratchCard::OnEnable() {
    ScratchInput::InstallFeed();
    RenderPipeline::AddOccluders(QueryOccluders);
    ScratchInput::Register(this);
}
void ScratchCard::OnDisable() {
    ScratchInput::Unregister(this);
    lastSample_.clear();
}

// Settings may change after the component was added (a builder sets them afterwards); a mask
// of the wrong size is rebuilt, covered.
void ScratchCard::MaskSize(Vector2 size, float texelsPerUnit, int& mw, int& mh) {
    const float w = std::max(size.x, 0.0f) * texelsPerUnit;
    const float h = std::max(size.y, 0.0f) * texelsPerUnit;
    // Caps keep a mistyped size from taking the machine's memory.
    mw = std::clamp(static_cast<int>(std::lround(w)), 1, Texture::kMaxSide);
    mh = std::clamp(static_cast<int>(std::lround(h)), 1, Texture::kMaxSide);
}

void ScratchCard::EnsureMask() {
    int mw = 1, mh = 1;
    MaskSize(size, texelsPerUnit, mw, mh);
    if (hasMask_ && mask_.width() == mw && mask_.height() == mh) return;
    mask_ = ScratchMask(mw, mh);
    hasMask_ = true;
    tiles_.clear();  // the pixels follow at the next draw
}

ScratchMask& ScratchCard::mask() {
    EnsureMask();
    return mask_;
}

float ScratchCard::progress() { return mask().erasedFraction(); }

int ScratchCard::Recount() { return mask().Recount(); }

void ScratchCard::Report(int before) {
    if (mask_.erasedCount() != before) onProgress.Raise(mask_.erasedFraction());
}

void ScratchCard::Fill() {
    int before = mask().erasedCount();
    mask_.Fill();
    Report(before);
}

void ScratchCard::Reset() {
    int before = mask().erasedCount();
    mask_.Reset();
    lastSample_.clear();
    Report(before);
}

Vector2 ScratchCard::WorldToMask(Vector2 world) const {
    const Transform* t = transform();
    if (worldToLocalVersion_ != t->version()) {
        worldToLocal_ = t->worldToLocalMatrix();
        worldToLocalVersion_ = t->version();
    }
    Vector3 local = worldToLocal_.MultiplyPoint(Vector3(world.x, world.y, 0));
    const float sx = size.x > 0 ? static_cast<float>(mask_.width()) / size.x : 0;
    const float sy = size.y > 0 ? static_cast<float>(mask_.height()) / size.y : 0;
    return {(local.x + size.x * 0.5f) * sx, (size.y * 0.5f - local.y) * sy};
}

float ScratchCard::BrushInTexels() const {
    // A scaled card still scratches a brush of the same size on screen.
    Vector3 s = transform()->lossyScale();
    float scale = (std::fabs(s.x) + std::fabs(s.y)) * 0.5f;
    if (scale < 1e-4f) return 0;
    const float perUnit = size.x > 0 ? static_cast<float>(mask_.width()) / size.x : 0;
    return brushRadius / scale * perUnit;
}

void ScratchCard::Erase(Vector2 a, Vector2 b) {
    int before = mask_.erasedCount();
    mask_.Stroke(a, b, BrushInTexels());
    Report(before);
}

void ScratchCard::BeginStroke(int pointer, Vector2 world) {
    EnsureMask();
    Vector2 p = WorldToMask(world);
    lastSample_[pointer] = p;
    Erase(p, p);
}

void ScratchCard::StrokeTo(int pointer, Vector2 world) {
    EnsureMask();
    Vector2 p = WorldToMask(world);
    auto [it, fresh] = lastSample_.try_emplace(pointer, p);
    const Vector2 from = fresh ? p : it->second;
    it->second = p;
    Erase(from, p);
}

void ScratchCard::EndStroke(int pointer) { lastSample_.erase(pointer); }

// --- Drawing ---

Bounds ScratchCard::bounds() const {
    const Matrix4x4& m = transform()->localToWorldMatrix();
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    Vector3 lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
    for (Vector3 c : {Vector3{-hx, -hy, 0}, Vector3{hx, -hy, 0}, Vector3{hx, hy, 0}, Vector3{-hx, hy, 0}}) {
        Vector3 w = m.MultiplyPoint(c);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), w.z};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), w.z};
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// An earth cover with a ragged top edge still hides everything below the edge's lowest dip.
void ScratchCard::OpaqueRows(Tile& t) {
    t.opaqueTop = t.opaqueBottom = 0;
    int runStart = 0;
    for (int y = 0; y <= t.h; ++y) {
        bool full = y < t.h;
        if (full) {
            const std::uint8_t* row = t.alpha.data() + static_cast<std::size_t>(y) * t.w;
            full = std::all_of(row, row + t.w, [](std::uint8_t a) { return a == 0xFF; });
        }
        if (full) continue;
        if (y - runStart > t.opaqueBottom - t.opaqueTop) t.opaqueTop = runStart, t.opaqueBottom = y;
        runStart = y + 1;
    }
}

// Tiles over a w x h mask that already show the cover whole (a fully covered mask keeps the
// cover's own alpha); white where there is no art (the tint colours it). The art is rasterised
// at the mask's size a tile at a time, straight into the tiles: no full-size raster of it is
// ever made.
std::vector<ScratchCard::Tile> ScratchCard::CoverTiles(const std::string& coverArt, int w, int h, const std::string& name) {
    std::vector<Tile> tiles;
    auto add = [&](int x0, int y0, int tw, int th, const std::uint32_t* src) {
        Tile t{x0, y0, tw, th, Texture::Create(tw, th, name), {}, false};
        std::uint32_t* px = t.texture->mutablePixels();
        const std::size_t n = static_cast<std::size_t>(tw) * th;
        bool opaque = true;
        if (src) {
            std::copy_n(src, n, px);
            for (std::size_t i = 0; i < n && opaque; ++i) opaque = (px[i] >> 24) == 0xFFu;
        } else {
            std::fill_n(px, n, 0xFFFFFFFFu);
        }
        t.opaqueBottom = th;
        if (!opaque) {
            t.alpha.resize(n);
            for (std::size_t i = 0; i < n; ++i) t.alpha[i] = static_cast<std::uint8_t>(px[i] >> 24);
            OpaqueRows(t);
        }
        tiles.push_back(std::move(t));
    };
    float dw = 0, dh = 0;
    if (!coverArt.empty()) {
        if (TextureCache::SvgSize(coverArt, dw, dh) && dw > 0 && dh > 0 && TextureCache::SvgTiles(coverArt, w, h, kTile, add))
            return tiles;
        Log::Warning("ScratchCard: cover art '" + coverArt + "' could not be read — check content/art; a flat cover is drawn");
        tiles.clear();
    }
    for (int y0 = 0; y0 < h; y0 += kTile)
        for (int x0 = 0; x0 < w; x0 += kTile) add(x0, y0, std::min(kTile, w - x0), std::min(kTile, h - y0), nullptr);
    return tiles;
}

std::vector<ScratchCard::Tile> ScratchCard::CopyTiles(const std::vector<Tile>& tiles) {
    std::vector<Tile> out;
    out.reserve(tiles.size());
    for (const Tile& t : tiles) {
        Tile c{t.x0, t.y0, t.w, t.h, Texture::Create(t.w, t.h, t.texture->name()), t.alpha, false, t.opaqueTop, t.opaqueBottom};
        std::copy_n(t.texture->pixels(), static_cast<std::size_t>(t.w) * t.h, c.texture->mutablePixels());
        out.push_back(std::move(c));
    }
    return out;
}

struct ScratchCard::PreparedCover {
    int width = 0, height = 0;
    std::string art;
    std::vector<Tile> tiles;
};

std::vector<std::shared_ptr<ScratchCard::PreparedCover>> ScratchCard::PrepareCovers(Vector2 size, float texelsPerUnit,
                                                                                  const std::string& coverArt, int count) {
    int w = 0, h = 0;
    MaskSize(size, texelsPerUnit, w, h);
    std::vector<std::shared_ptr<PreparedCover>> covers;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<PreparedCover>();
        p->width = w;
        p->height = h;
        p->art = coverArt;
        // The art is rasterised once; the other cards start from copies of the first's tiles.
        p->tiles = covers.empty() ? CoverTiles(coverArt, w, h, "scratch:" + coverArt) : CopyTiles(covers.front()->tiles);
        for (const Tile& t : p->tiles) TextureCache::QueueUpload(t.texture, true);
        covers.push_back(std::move(p));
    }
    return covers;
}

std::shared_ptr<ScratchCard::PreparedCover> ScratchCard::PrepareCover(Vector2 size, float texelsPerUnit,
                                                                      const std::string& coverArt) {
    return PrepareCovers(size, texelsPerUnit, coverArt, 1).front();
}

void ScratchCard::UsePreparedCover(std::shared_ptr<PreparedCover> cover) { prepared_ = std::move(cover); }

bool ScratchCard::TakePrepared() {
    std::shared_ptr<PreparedCover> p = std::move(prepared_);
    if (!p || p->tiles.empty() || p->width != mask_.width() || p->height != mask_.height() || p->art != coverArt) return false;
    tiles_ = std::move(p->tiles);
    p->tiles.clear();   // a second card given the same cover makes its own
    return true;
}

void ScratchCard::MakeTiles() {
    tiles_ = CoverTiles(coverArt, mask_.width(), mask_.height(), "scratch:" + (coverArt.empty() ? gameObject()->name() : coverArt));
}

void ScratchCard::Upload() {
    EnsureMask();
    MaskDirtyRect d;
    if (tiles_.empty()) {
        if (!TakePrepared()) MakeTiles();
        mask_.TakeDirty();
        // New tiles show the whole cover: right as they are while nothing is erased.
        if (mask_.erasedCount() == 0) return;
        d = {0, 0, mask_.width(), mask_.height()};
    } else {
        d = mask_.TakeDirty();
        if (d.empty()) return;
    }
    // Only the rows a stamp touched, in the tiles it touched: the cover's alpha where the mask
    // is covered, clear elsewhere; the colour stays as the cover left it.
    for (Tile& t : tiles_) {
        const int x0 = std::max(d.x0, t.x0), x1 = std::min(d.x1, t.x0 + t.w);
        const int y0 = std::max(d.y0, t.y0), y1 = std::min(d.y1, t.y0 + t.h);
        if (x0 >= x1 || y0 >= y1) continue;
        std::uint32_t* px = t.texture->mutablePixels();
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* m = mask_.row(y);
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y - t.y0) * t.w - t.x0;
            std::uint32_t* out = px + offset;
            if (t.alpha.empty()) {
                for (int x = x0; x < x1; ++x) out[x] = (std::uint32_t(m[x]) << 24) | (out[x] & 0x00FFFFFFu);
                continue;
            }
            const std::uint8_t* c = t.alpha.data() + offset;
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t a = (std::uint32_t(c[x]) * m[x] + 127) / 255;
                out[x] = (a << 24) | (out[x] & 0x00FFFFFFu);
            }
        }
        t.texture->MarkDirty(x0 - t.x0, y0 - t.y0, x1 - x0, y1 - y0);
        t.touched = true;
    }
    // Covered again (Reset): every tile is whole once more.
    if (mask_.erasedCount() == 0)
        for (Tile& t : tiles_) t.touched = false;
}

void ScratchCard::Render(DrawList& list) {
    EnsureMask();
    // Nothing left to draw; the changed rows wait in the mask until it is covered again.
    if (mask_.erasedCount() == mask_.texelCount()) return;
    Upload();
    const Matrix4x4& m = transform()->localToWorldMatrix();
    // Texel edges to local units: x from the left edge, y down from the top edge.
    const float ux = size.x / static_cast<float>(mask_.width()), uy = size.y / static_cast<float>(mask_.height());
    // Inner tile edges reach a third of a texel into the neighbour, so no rasteriser leaves a
    // hairline between tiles; the stretch is far below a pixel.
    const int w = mask_.width(), h = mask_.height();
    auto corner = [&](float tx, float ty) {
        Vector3 p = m.MultiplyPoint({-size.x * 0.5f + tx * ux, size.y * 0.5f - ty * uy, 0});
        return Vector2{p.x, p.y};
    };
    for (const Tile& t : tiles_) {
        const float l = static_cast<float>(t.x0) - (t.x0 > 0 ? 0.34f : 0.0f);
        const float r = static_cast<float>(t.x0 + t.w) + (t.x0 + t.w < w ? 0.34f : 0.0f);
        const float top = static_cast<float>(t.y0) - (t.y0 > 0 ? 0.34f : 0.0f);
        const float bottom = static_cast<float>(t.y0 + t.h) + (t.y0 + t.h < h ? 0.34f : 0.0f);
        const Vector2 corners[4] = {corner(l, bottom), corner(r, bottom), corner(r, top), corner(l, top)};
        list.Quad(t.texture.get(), corners, 0, 0, 1, 1, color);
    }
}

void ScratchCard::OpaqueRects(const DrawList& list, std::vector<PixelRect>& out) {
    if (!isActiveAndEnabled() || color.a < 1.0f) return;
    EnsureMask();
    if (mask_.erasedCount() == mask_.texelCount()) return;
    // The tiles as the coming draw will show them: what was erased since is in them now.
    Upload();
    const Matrix4x4& m = transform()->localToWorldMatrix();
    const float ux = size.x / static_cast<float>(mask_.width()), uy = size.y / static_cast<float>(mask_.height());
    auto screen = [&](float tx, float ty) {
        Vector3 p = m.MultiplyPoint({-size.x * 0.5f + tx * ux, size.y * 0.5f - ty * uy, 0});
        return list.ToScreen({p.x, p.y});
    };
    // The rows a tile hides while nothing of it is erased.
    auto hides = [](const Tile& t) { return !t.touched && t.opaqueBottom > t.opaqueTop; };
    auto at = [&](int x0, int y0) -> const Tile* {
        for (const Tile& n : tiles_)
            if (n.x0 == x0 && n.y0 == y0) return &n;
        return nullptr;
    };
    for (const Tile& t : tiles_) {
        if (!hides(t)) continue;
        const int top = t.y0 + t.opaqueTop, bottom = t.y0 + t.opaqueBottom;
        // The hidden texels, without the overlap the draw adds between tiles.
        const Vector2 a = screen(float(t.x0), float(top)), b = screen(float(t.x0 + t.w), float(top));
        const Vector2 c = screen(float(t.x0 + t.w), float(bottom)), d = screen(float(t.x0), float(bottom));
        // Only a tile upright on screen, unmirrored (left texels on the left, top on top).
        if (!(a.x == d.x && b.x == c.x && a.y == b.y && c.y == d.y && a.x < b.x && a.y < d.y)) continue;
        if (!(b.x - a.x < 1e6f && d.y - a.y < 1e6f)) continue;
        // A neighbour that hides the rows on its side of a seam overlaps the seam when drawn: the
        // edge they share needs no margin. Every other edge gives up a pixel, which may show
        // a texel beyond the hidden rows.
        auto sideHides = [&](const Tile* n) { return n && hides(*n) && n->y0 + n->opaqueTop <= top && n->y0 + n->opaqueBottom >= bottom; };
        const bool left = sideHides(at(t.x0 - kTile, t.y0)), right = sideHides(at(t.x0 + t.w, t.y0));
        const Tile* above = at(t.x0, t.y0 - kTile);
        const Tile* below = at(t.x0, t.y0 + t.h);
        const bool up = t.opaqueTop == 0 && above && hides(*above) && above->opaqueBottom == above->h;
        const bool down = t.opaqueBottom == t.h && below && hides(*below) && below->opaqueTop == 0;
        const PixelRect r{int(std::ceil(a.x)) + (left ? 0 : 1), int(std::ceil(a.y)) + (up ? 0 : 1),
                          int(std::floor(b.x)) - (right ? 0 : 1), int(std::floor(d.y)) - (down ? 0 : 1)};
        if (r.x1 > r.x0 && r.y1 > r.y0) out.push_back(r);
    }
}

namespace {
void QueryOccluders(const Camera* camera, const DrawList& list, std::vector<Occluder>& out, std::vector<PixelRect>& rects) {
    const Rect view = camera->worldRect();
    for (ScratchCard* c : ScratchInput::cards()) {
        const Bounds b = c->bounds();
        const Vector3 mn = b.min(), mx = b.max();
        if (mx.x < view.xMin() || mn.x > view.xMax() || mx.y < view.yMin() || mn.y > view.yMax()) continue;
        const std::size_t first = rects.size();
        c->OpaqueRects(list, rects);
        for (std::size_t i = first; i < rects.size(); ++i) out.push_back({c, static_cast<int>(i)});
    }
}
}  // namespace

// --- ScratchInput ---

const std::vector<ScratchCard*>& ScratchInput::cards() { return Registry(); }

void ScratchInput::Register(ScratchCard* c) {
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
}

void ScratchInput::Unregister(ScratchCard* c) { std::erase(Registry(), c); }

namespace {
// A progress handler may disable or destroy cards (a bone flies away), so walk a checked copy.
// A scene has a handful of cards, so the copy stays on the stack: a sample allocates nothing.
template <typename F> void ForEachCard(F&& f) {
    const std::vector<ScratchCard*>& live = Registry();
    constexpr std::size_t kOnStack = 8;
    Ref<ScratchCard> onStack[kOnStack];
    std::vector<Ref<ScratchCard>> onHeap;
    Ref<ScratchCard>* snapshot = onStack;
    const std::size_t n = live.size();
    if (n > kOnStack) {
        onHeap.assign(live.begin(), live.end());
        snapshot = onHeap.data();
    } else {
        std::copy(live.begin(), live.end(), onStack);
    }
    for (std::size_t i = 0; i < n; ++i) {
        ScratchCard* c = snapshot[i].get();
        if (!c || !c->isActiveAndEnabled() || !c->scratchable) continue;
        f(c);
    }
}
}  // namespace

void ScratchInput::PointerDown(int pointer, Vector2 world) {
    ForEachCard([&](ScratchCard* c) { c->BeginStroke(pointer, world); });
}

void ScratchInput::PointerMove(int pointer, Vector2 world) {
    ForEachCard([&](ScratchCard* c) { c->StrokeTo(pointer, world); });
}

void ScratchInput::PointerUp(int pointer) {
    for (ScratchCard* c : Registry()) c->EndStroke(pointer);
}

namespace {
struct FeedState {
    int hook = 0;
    bool down = false;      // a press is scratching
    bool blocked = false;   // the press began on a UI control
    Vector2 last;
};
FeedState& Feed() { return Context::Current().Get<FeedState>(); }
}  // namespace

void ScratchInput::InstallFeed() {
    FeedState& f = Feed();
    if (f.hook) return;
    // Runs after the platform's own input step, which was installed when the platform opened.
    f.hook = Engine::AddFrameHook(FrameStage::Input, [] { FeedFromPointer(); });
}

void ScratchInput::FeedFromPointer() {
    FeedState& f = Feed();
    const bool held = Input::GetMouseButton(0);
    const bool pressed = Input::GetMouseButtonDown(0) || (held && !f.down && !f.blocked);
    const Vector2 screen = Input::mousePosition();
    Camera* cam = Camera::main();
    auto world = [&](Vector2 s) {
        Vector3 w = cam->ScreenToWorldPoint({s.x, s.y, 0});
        return Vector2{w.x, w.y};
    };
    if (pressed && !f.down) {
        // Only a control (something that takes a tap) keeps the finger from scratching; a
        // full-screen overlay that merely catches rays does not.
        RaycastResult hit = EventSystem::current().Raycast(screen);
        f.blocked = hit.isUI && (EventSystem::GetEventHandler<IPointerClickHandler>(hit.gameObject) ||
                                 EventSystem::GetEventHandler<IPointerDownHandler>(hit.gameObject));
        if (!f.blocked && cam && !Registry().empty()) {
            f.down = true;
            f.last = screen;
            PointerDown(0, world(screen));
        }
    } else if (f.down && (held || Input::GetMouseButtonUp(0)) && cam && screen != f.last) {
        f.last = screen;
        PointerMove(0, world(screen));
    }
    if (!held) {
        if (f.down) PointerUp(0);
        f.down = false;
        f.blocked = false;
    }
}

}  // namespace engine
