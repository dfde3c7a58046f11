/*
 * Draws a frame: Render uploads waiting textures, then for each camera collects the renderers in
 * view and the sources' items, sorts them and draws them into one DrawList. Items that sources
 * gather without a camera follow, and overlays come last. Sources, overlays and occluder queries
 * belong to the current Context through Src(), while the device, statistics and reused work
 * buffers are shared by all contexts through S(). BeginDevice and EndDevice change the device
 * number, which tells uploads to one device from those to another.
 */
#include "engine/render/RenderPipeline.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftwareRaster.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/SpriteMask.h"
#include "engine/core/Context.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"

namespace engine {

void ForgetAtlasPages();

namespace {

// One entry in a camera's draw order. A null renderer marks an item that came from a source, and
// only then is `other` used.
struct Item {
    int layer, order;
    float z;
    std::uint64_t seq;
    Renderer* renderer;
    RenderItem other;
};

// What the current context draws besides renderers: sources (canvases) and overlays.
struct Sources {
    std::vector<RenderSource> list;
    std::vector<OccluderQuery> occluders;
    bool skipHidden = true;
    std::vector<RenderItem> gathered;
    struct Overlay { int token; std::function<void(DrawList&)> fn; };
    std::vector<Overlay> overlayFns;
    int nextOverlay = 1;
    // The gate is installed by the context's first Render and then left in place.
    bool gateSet = false;
    int lastRenderFrame = -1000;
};
Sources& Src() { return Context::Current().Get<Sources>(); }

struct MaskEntry {
    std::vector<Vector2> polygon;
    const SpriteMask* mask;
};

struct State {
    RenderStats stats;
    std::uint64_t device = 0, nextDevice = 0;
    SDL_Renderer* renderer = nullptr;
    DrawList list;
    std::vector<Item> items;
    std::vector<Camera*> cameras;

    std::vector<MaskEntry> masks;
    std::vector<std::vector<Vector2>> activeMasks;

    std::vector<Occluder> occluders;
    std::vector<PixelRect> occluderRects;
    // These indices point into items as sorted for the current camera, so items must not be
    // reordered or changed between PlaceOccluders and the end of that camera's drawing.
    std::vector<std::pair<std::size_t, int>> occluderAt;   // item index, rectangle
    std::vector<PixelRect> hidden;                         // by item index, latest first
};
State& S() {
    static auto* s = new State();   // outlives textures released at exit
    return *s;
}

// Edges that merely touch count as overlapping, and z plays no part.
bool Overlaps(const Bounds& b, const Rect& r) {
    Vector3 mn = b.min(), mx = b.max();
    return mx.x >= r.xMin() && mn.x <= r.xMax() && mx.y >= r.yMin() && mn.y <= r.yMax();
}

// Runs once a frame, since the world polygons serve every camera. A mask with fewer than three
// corners encloses nothing and is left out, so renderers behave as if it were absent.
void GatherMasks(State& s) {
    s.masks.clear();
    for (SpriteMask* m : SpriteMask::All())
        if (m->isActiveAndEnabled() && m->sprite()) {
            MaskEntry e{m->WorldPolygon(), m};
            if (e.polygon.size() >= 3) s.masks.push_back(std::move(e));
        }
}

// The list keeps its mask and tint from one draw to the next, so both are set for each renderer
// before it draws. A renderer that returns early here is not counted in the statistics.
void DrawRenderer(State& s, Renderer* r, int layer) {
    if (r->maskInteraction() != SpriteMaskInteraction::None) {
        s.activeMasks.clear();
        for (auto& m : s.masks)
            if (m.mask->Affects(layer, r->sortingOrder())) s.activeMasks.push_back(m.polygon);
        if (s.activeMasks.empty()) {
            // No mask: "inside" shows nothing, "outside" shows everything.
            if (r->maskInteraction() == SpriteMaskInteraction::VisibleInsideMask) return;
            s.list.SetMask(SpriteMaskInteraction::None, nullptr);
        } else {
            s.list.SetMask(r->maskInteraction(), &s.activeMasks);
        }
    } else {
        s.list.SetMask(SpriteMaskInteraction::None, nullptr);
    }
    s.list.SetTint({1, 1, 1, 1});
    r->Render(s.list);
    ++s.stats.renderers;
}

// The occluders among this camera's sorted items, in draw order. Only whole-pixel drawing (the
// software renderer) is sure to put every pixel of an opaque picture where it reports.
bool PlaceOccluders(State& s, Sources& src, const Camera* cam) {
    // Cleared before the early returns, so that rectangles from the previous camera never hide
    // anything in this one.
    s.occluderAt.clear();
    s.hidden.clear();
    s.list.SetHidden(nullptr, 0);
    if (!src.skipHidden || src.occluders.empty() || !s.list.snapsToPixels()) return false;
    s.occluders.clear();
    s.occluderRects.clear();
    // Each query appends to both lists; Occluder::rect is an index into occluderRects.
    for (OccluderQuery q : src.occluders) q(cam, s.list, s.occluders, s.occluderRects);
    if (s.occluders.empty()) return false;
    for (const Occluder& o : s.occluders) {
        // Drawn plainly: a masked renderer shows only part of itself.
        if (!o.renderer || o.renderer->maskInteraction() != SpriteMaskInteraction::None) continue;
        // An occluder outside this camera's view has no item, so the search finds nothing and it
        // hides nothing.
        for (std::size_t i = 0; i < s.items.size(); ++i)
            if (s.items[i].renderer == o.renderer) {
                s.occluderAt.push_back({i, o.rect});
                break;
            }
    }
    // Pairs compare by item index first, which puts the occluders in draw order.
    std::sort(s.occluderAt.begin(), s.occluderAt.end());
    s.hidden.resize(s.occluderAt.size());
    // Stored in reverse. Occluders at items 2, 5 and 9 give rectangles in the order 9, 5, 2; while
    // item 5 is drawn only the one at 9 is still to come, so a count of 1 selects it.
    for (std::size_t k = 0; k < s.occluderAt.size(); ++k)
        s.hidden[s.occluderAt.size() - 1 - k] = s.occluderRects[static_cast<std::size_t>(s.occluderAt[k].second)];
    return !s.occluderAt.empty();
}

}  // namespace

std::uint64_t RenderPipeline::BeginDevice(SDL_Renderer* renderer) {
    State& s = S();
    // The counter only goes up, so a new device does not get the number of an earlier one.
    s.device = ++s.nextDevice;
    s.renderer = renderer;
    ForgetAtlasPages();
    return s.device;
}

void RenderPipeline::EndDevice(SDL_Renderer* renderer) {
    State& s = S();
    // If another device has begun since, this call is about an old one and must leave the current
    // state alone.
    if (s.renderer != renderer) return;
    ForgetAtlasPages();
    s.renderer = nullptr;
    s.device = ++s.nextDevice;   // uploads to the old device are void
}

std::uint64_t RenderPipeline::currentDevice() { return S().device; }
SDL_Renderer* RenderPipeline::currentRenderer() { return S().renderer; }
const RenderStats& RenderPipeline::lastStats() { return S().stats; }

// The token is the only handle for RemoveOverlay. Tokens count up from 1 within a context and are
// not reused after removal.
int RenderPipeline::AddOverlay(std::function<void(DrawList&)> fn) {
    Sources& s = Src();
    int t = s.nextOverlay++;
    s.overlayFns.push_back({t, std::move(fn)});
    return t;
}

// Duplicates are not filtered, unlike in AddOccluders: a source added twice is prepared, gathered
// and drawn twice.
void RenderPipeline::AddSource(RenderSource source) { Src().list.push_back(source); }

void RenderPipeline::SetSkipHidden(bool on) { Src().skipHidden = on; }

void RenderPipeline::AddOccluders(OccluderQuery query) {
    auto& q = Src().occluders;
    if (std::find(q.begin(), q.end(), query) == q.end()) q.push_back(query);
}

void RenderPipeline::RemoveOverlay(int token) {
    std::erase_if(Src().overlayFns, [token](const Sources::Overlay& o) { return o.token == token; });
}

void RenderPipeline::Render(SDL_Renderer* renderer, int width, int height) {
    State& s = S();
    if (!renderer) return;
    s.stats = {};
    Sources& src = Src();
    // A megapixel a frame keeps each upload frame near an ordinary one on the CPU renderer;
    // the scene that needs the art waits (the curtain stays up) until it is all there.
    constexpr long kUploadPixelsPerFrame = 1 << 20;
    TextureCache::UploadPending(renderer, kUploadPixelsPerFrame);
    // Recorded before the gate below can read it. If frame 100 was the last one drawn, pending
    // uploads hold activation back through frame 102, and from 103 on the gate opens regardless.
    src.lastRenderFrame = Time::frameCount();
    if (!src.gateSet) {
        src.gateSet = true;
        // A context that stopped drawing never drains the queue: it must not hold loads back.
        SceneManager::SetActivationGate([] {
            return TextureCache::pendingUploads() == 0 || Time::frameCount() - Src().lastRenderFrame > 2;
        });
    }
    // Every source is prepared before masks, cameras or bounds are read, so changes made there
    // count in this frame.
    for (const RenderSource& so : src.list)
        if (so.prepare) so.prepare();
    // Reset once a frame and set again by each camera that has the renderer in view, so the flag
    // ends up true if at least one camera did.
    for (Renderer* r : Renderer::All()) r->visible_ = false;
    GatherMasks(s);

    s.cameras.clear();
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled()) s.cameras.push_back(c);
    // Lower depths draw first and higher ones over them; creation order settles ties.
    std::sort(s.cameras.begin(), s.cameras.end(), [](Camera* a, Camera* b) {
        return a->depth() != b->depth() ? a->depth() < b->depth() : a->creationSequence() < b->creationSequence();
    });

    // Without a first camera that clears, the last frame's pixels would remain. A later camera
    // with Nothing is left alone, as it draws over the cameras before it.
    if (s.cameras.empty() || s.cameras.front()->clearFlags() == CameraClearFlags::Nothing) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        ClearSoftwareTarget(renderer);
    }
    s.list.Begin(renderer, width, height);
    for (Camera* cam : s.cameras) {
        if (cam->clearFlags() == CameraClearFlags::SolidColor) {
            // Batched drawing of earlier cameras must go out before the clear, or it would land on
            // top of this camera's background.
            s.list.Flush();
            Color bg = cam->backgroundColor();
            // Clamped because converting a float outside Uint8's range is undefined; 0.5 becomes
            // 127.
            SDL_SetRenderDrawColor(renderer, Uint8(std::clamp(bg.r, 0.0f, 1.0f) * 255), Uint8(std::clamp(bg.g, 0.0f, 1.0f) * 255),
                                   Uint8(std::clamp(bg.b, 0.0f, 1.0f) * 255), 255);
            ClearSoftwareTarget(renderer);
        }
        const Rect view = cam->worldRect();
        const float ppu = cam->pixelsPerUnit();
        // The offset cancels the view's minimum corner: at 100 pixels per unit, a view.x of -8
        // gives +800, which takes world x -8 to 0.
        s.list.SetView(ppu, -view.x * ppu, -view.y * ppu);
        s.items.clear();
        for (Renderer* r : Renderer::All()) {
            if (!r->isActiveAndEnabled() || !Overlaps(r->bounds(), view)) continue;
            s.items.push_back({r->sortingLayerValue(), r->sortingOrder(), r->transform()->position().z, r->creationSequence(), r, {}});
        }
        src.gathered.clear();
        for (const RenderSource& so : src.list)
            if (so.gather) so.gather(cam, src.gathered);
        for (const RenderItem& o : src.gathered) s.items.push_back({o.layer, o.order, o.z, o.seq, nullptr, o});
        // Layer, then order, then larger z first, then creation. The stable sort keeps full ties,
        // such as several items sharing one sequence number, in the order they were gathered.
        std::stable_sort(s.items.begin(), s.items.end(), [](const Item& a, const Item& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            if (a.order != b.order) return a.order < b.order;
            if (a.z != b.z) return a.z > b.z;
            return a.seq < b.seq;
        });
        const bool occluding = PlaceOccluders(s, src, cam);
        // It only moves forward, as occluderAt is sorted by item. Entries at the current item are
        // skipped too, so an occluder never hides itself.
        std::size_t next = 0;   // the first occluder drawn after the current item
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            const Item& it = s.items[i];
            if (occluding) {
                while (next < s.occluderAt.size() && s.occluderAt[next].first <= i) ++next;
                // Everything from `next` on is drawn later; rectangles kept latest first make that a prefix.
                const int count = static_cast<int>(s.occluderAt.size() - next);
                // Items from sources get no hidden rectangles and are drawn whole.
                s.list.SetHidden(it.renderer && count > 0 ? s.hidden.data() : nullptr, count);
            }
            if (it.renderer) {
                DrawRenderer(s, it.renderer, it.layer);
                it.renderer->visible_ = true;
            } else {
                // Removes a mask that the renderer before may have left in the list.
                s.list.SetMask(SpriteMaskInteraction::None, nullptr);
                it.other.draw(it.other.object, s.list);
            }
        }
    }
    s.list.SetHidden(nullptr, 0);
    s.list.SetMask(SpriteMaskInteraction::None, nullptr);
    // A null camera asks for the items that belong to no camera. They are drawn in plain pixels
    // after all cameras, sorted by order and sequence; layer and z are not looked at.
    src.gathered.clear();
    for (const RenderSource& so : src.list)
        if (so.gather) so.gather(nullptr, src.gathered);
    // Equal orders draw in creation order, so a picture never depends on registry shuffles.
    std::sort(src.gathered.begin(), src.gathered.end(), [](const RenderItem& a, const RenderItem& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    });
    for (const RenderItem& o : src.gathered) {
        // Set again for each item, since the one before may have changed the view while drawing.
        s.list.SetView(1, 0, 0);
        o.draw(o.object, s.list);
    }
    s.list.SetView(1, 0, 0);
    s.list.SetTint({1, 1, 1, 1});
    for (std::size_t i = 0; i < src.overlayFns.size(); ++i) src.overlayFns[i].fn(s.list);
    s.list.End();
    // These counters are read after End, when the list is complete. The renderer count was added
    // up by DrawRenderer, so a renderer drawn by two cameras counts twice.
    s.stats.drawCalls = s.list.drawCalls();
    s.stats.triangles = s.list.triangles();
    s.stats.coveredPixels = s.list.coveredPixels();
}

}  // namespace engine
